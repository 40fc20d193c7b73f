#include "database/device_list_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "commons/network/http/http_request.h"
#include "database/parallel_runs.h"

namespace {

namespace dom = simdjson::dom;

// What a record's key takes: its type on the server record and on the row together. A key the
// row keeps takes the row field's type (the server record takes any value there or the same
// type); the server-only keys are checked and dropped.
enum class Rule : std::uint8_t { text, integer, number };

struct KeyRule {
  std::string_view name;
  Rule rule;
  RecordField<Device>::Text text = nullptr;  // the row's field, by the rule; none: dropped
  RecordField<Device>::Integer integer = nullptr;
  RecordField<Device>::Real number = nullptr;
};

// The keys in the order the server writes them: the row's fields, and the server record's three
// keys the row does not keep.
std::vector<KeyRule> makeRules() {
  std::vector<KeyRule> rules{{"createTime", Rule::text}, {"updateTime", Rule::text}};
  for (const auto& field : Device::fields()) {
    KeyRule rule{field.name, Rule::text};
    if (const auto* text = std::get_if<RecordField<Device>::Text>(&field.member)) {
      rule.text = *text;
    } else if (const auto* integer = std::get_if<RecordField<Device>::Integer>(&field.member)) {
      rule.rule = Rule::integer;
      rule.integer = *integer;
    } else {
      rule.rule = Rule::number;
      rule.number = std::get<RecordField<Device>::Real>(field.member);
    }
    rules.push_back(rule);
    if (rule.name == "isAuthorizedOperate") rules.push_back({"status", Rule::integer});
  }
  return rules;
}

const std::vector<KeyRule>& keyRules() {
  static const std::vector<KeyRule> rules = [] {
    std::vector<KeyRule> list = makeRules();
    if (list.size() > 64) throw std::logic_error("a device record has more keys than bits");
    return list;
  }();
  return rules;
}

constexpr std::size_t kNoKey = std::numeric_limits<std::size_t>::max();

// The rule of `key`: the one after the last key found first, as records keep one order.
std::size_t ruleOf(const std::vector<KeyRule>& rules, std::string_view key, std::size_t next) {
  if (next < rules.size() && rules[next].name == key) return next;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].name == key) return i;
  }
  return kNoKey;
}

// An integer that fits 64 bits signed, as both decoders take it.
bool integerOf(dom::element value, qint64& out) {
  switch (value.type()) {
    case dom::element_type::INT64:
      out = value.get_int64().value_unsafe();
      return true;
    case dom::element_type::UINT64: {
      const std::uint64_t unsignedValue = value.get_uint64().value_unsafe();
      if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
        return false;
      }
      out = static_cast<qint64>(unsignedValue);
      return true;
    }
    default:
      return false;
  }
}

// The texts of the record read last, by key: most values repeat from one phone to the next (the
// supplier, the server's time, the addresses), and an equal text shares the earlier one's
// QString instead of allocating its own.
struct LastTexts {
  std::array<std::string_view, 64> source;
  std::array<QString, 64> text;
};

// One value into its field; false when the ordinary path would refuse it.
bool readValue(std::size_t index, const KeyRule& rule, dom::element value, Device& device,
               LastTexts& last) {
  if (value.is_null()) return true;  // the field stays null
  switch (rule.rule) {
    case Rule::text: {
      std::string_view text;
      if (value.get_string().get(text) != simdjson::SUCCESS) return false;
      if (rule.text != nullptr) {
        if (text != last.source[index] || last.text[index].isNull()) {
          last.source[index] = text;
          last.text[index] = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        device.*rule.text = last.text[index];
      }
      return true;
    }
    case Rule::integer: {
      qint64 integer = 0;
      if (!integerOf(value, integer)) return false;
      if (rule.integer != nullptr) device.*rule.integer = integer;
      return true;
    }
    case Rule::number: {
      qint64 integer = 0;
      if (integerOf(value, integer)) {
        device.*rule.number = Number(integer);
        return true;
      }
      if (value.type() != dom::element_type::DOUBLE) return false;  // or beyond 64 bits
      device.*rule.number = Number(value.get_double().value_unsafe());
      return true;
    }
  }
  return false;
}

bool readRecord(dom::element element, Device& device, LastTexts& last) {
  dom::object object;
  if (element.get_object().get(object) != simdjson::SUCCESS) return false;
  const auto& rules = keyRules();
  std::uint64_t seen = 0;
  std::size_t next = 0;
  for (const dom::key_value_pair field : object) {
    const std::size_t index = ruleOf(rules, field.key, next);
    if (index == kNoKey) continue;  // a key of neither record
    // A key given twice: the JSON map keeps the last value, left to the ordinary path.
    if (seen & (std::uint64_t{1} << index)) return false;
    seen |= std::uint64_t{1} << index;
    next = index + 1;
    if (!readValue(index, rules[index], field.value, device, last)) return false;
  }
  return true;
}

// The records converted in a few runs at once, each on a thread of its own; false when one of
// them must be left to the ordinary path.
bool readRecords(const std::vector<dom::element>& records, std::vector<Device>& rows) {
  rows.resize(records.size());
  const std::size_t runs = parallelRunCount(records.size());
  std::vector<char> taken(runs, 0);
  runInParallel(runs, records.size(), [&](std::size_t run, std::size_t begin, std::size_t end) {
    LastTexts last;
    for (std::size_t i = begin; i < end; ++i) {
      if (!readRecord(records[i], rows[i], last)) return;
    }
    taken[run] = 1;
  });
  return std::all_of(taken.begin(), taken.end(), [](char ok) { return ok != 0; });
}

// A value of the envelope as the JSON parser gives it: a non-negative integer unsigned, and
// false for a map with a key twice (left to the ordinary path).
bool toJson(dom::element value, Json& out) {
  switch (value.type()) {
    case dom::element_type::ARRAY: {
      out = Json::array();
      const dom::array items = value.get_array().value_unsafe();
      for (const dom::element item : items) {
        Json converted;
        if (!toJson(item, converted)) return false;
        out.push_back(std::move(converted));
      }
      return true;
    }
    case dom::element_type::OBJECT: {
      out = Json::object();
      const dom::object fields = value.get_object().value_unsafe();
      for (const dom::key_value_pair field : fields) {
        const std::string key(field.key);
        if (out.contains(key)) return false;
        Json converted;
        if (!toJson(field.value, converted)) return false;
        out[key] = std::move(converted);
      }
      return true;
    }
    case dom::element_type::INT64: {
      const std::int64_t integer = value.get_int64().value_unsafe();
      out = integer < 0 ? Json(integer) : Json(static_cast<std::uint64_t>(integer));
      return true;
    }
    case dom::element_type::UINT64:
      out = value.get_uint64().value_unsafe();
      return true;
    case dom::element_type::DOUBLE:
      out = value.get_double().value_unsafe();
      return true;
    case dom::element_type::STRING:
      out = std::string(value.get_string().value_unsafe());
      return true;
    case dom::element_type::BOOL:
      out = value.get_bool().value_unsafe();
      return true;
    case dom::element_type::NULL_VALUE:
      out = nullptr;
      return true;
  }
  return false;
}

}  // namespace

std::optional<DeviceListAnswer> readDeviceList(const QByteArray& bytes) {
  // The parser reads up to a padding's length beyond the text; copied only when the byte
  // array's own room is too short.
  const auto size = static_cast<std::size_t>(bytes.size());
  const auto room = static_cast<std::size_t>(bytes.capacity());
  const bool padded = room >= size + simdjson::SIMDJSON_PADDING;
  // One parser for every sync, which run one at a time: its buffers (a few bytes per byte of
  // the answer) cost more to allocate and fault in afresh than the parse itself.
  static std::mutex parserInUse;
  static dom::parser parser;
  const std::lock_guard lock(parserInUse);
  dom::element root;
  const auto parsed = padded ? parser.parse(bytes.constData(), size, false)
                             : parser.parse(bytes.constData(), size, true);
  if (parsed.get(root) != simdjson::SUCCESS) return std::nullopt;
  dom::object map;
  if (root.get_object().get(map) != simdjson::SUCCESS) return std::nullopt;

  DeviceListAnswer answer{Json::object(), {}};
  std::optional<dom::array> list;
  for (const dom::key_value_pair field : map) {
    if (field.key == "data") {
      if (list) return std::nullopt;  // "data" twice
      dom::array items;
      if (field.value.get_array().get(items) != simdjson::SUCCESS) return std::nullopt;
      list = items;
      continue;
    }
    const std::string key(field.key);
    if (answer.envelope.contains(key)) return std::nullopt;
    Json value;
    if (!toJson(field.value, value)) return std::nullopt;
    answer.envelope[key] = std::move(value);
  }
  // Only a successful answer's list becomes rows; any other is read whole as JSON.
  const auto code = answer.envelope.find("code");
  if (!list || code == answer.envelope.end() || !code->is_number_integer() || *code != 200) {
    return std::nullopt;
  }
  std::vector<dom::element> records;
  records.reserve(list->size());
  for (const dom::element record : *list) records.push_back(record);
  if (!readRecords(records, answer.rows)) return std::nullopt;
  return answer;
}

Json DeviceListReader::read(const QByteArray& bytes) {
  std::optional<DeviceListAnswer> answer = readDeviceList(bytes);
  if (!answer) {
    _rows.reset();
    return decodeBody(bytes);
  }
  _rows = std::move(answer->rows);
  return std::move(answer->envelope);
}

std::optional<std::vector<Device>> DeviceListReader::takeRows() {
  std::optional<std::vector<Device>> rows = std::move(_rows);
  _rows.reset();
  return rows;
}
