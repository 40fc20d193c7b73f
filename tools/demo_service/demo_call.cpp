/*
 * Turns a recorded request into a Call that handlers read by key, and builds the JSON envelopes
 * and time texts they answer with. The Call constructor does the parsing: it splits the query,
 * percent-decodes both halves of each pair and parses the body, so the accessors just search
 * stored data. Missing keys and an unparsable body lead to empty text, an empty list or the
 * caller's fallback. The time helpers work in the process's local time zone.
 */
#include "demo_call.h"

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace demo_service {

namespace {

// Strings come back without quotes, which dump() would add; floats, booleans, arrays and objects
// do go through dump(), so true becomes "true".
std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_null()) return {};
  return value.dump();
}

}  // namespace

std::string percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both hex digits must be present: "%41" becomes "A", while "100%" and "%zz" keep their
    // percent sign. A decoded "%2B" stays "+", because the plus-to-space rule applies to undecoded
    // characters.
    if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(c == '+' ? ' ' : c);
    }
  }
  return out;
}

Call::Call(const fake_service::RecordedRequest& request)
    : method(request.method),
      path(request.path),
      body(Json::parse(request.body, nullptr, false)),
      token(request.header("Authorization")),
      deviceId(request.header("devicesId")) {
  if (body.is_discarded()) body = nullptr;
  std::size_t start = 0;
  while (start <= request.query.size() && !request.query.empty()) {
    std::size_t end = request.query.find('&', start);
    if (end == std::string::npos) end = request.query.size();
    const std::string pair = request.query.substr(start, end - start);
    if (!pair.empty()) {
      // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value. The
      // first "=" divides the pair: "a=b=c" gives "a" and "b=c", and "a=" has an empty value where
      // a bare "a" has none.
      const std::size_t equals = pair.find('=');
      if (equals == std::string::npos) {
        query.emplace_back(percentDecode(pair), std::nullopt);
      } else {
        query.emplace_back(percentDecode(pair.substr(0, equals)),
                           percentDecode(pair.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
}

std::string Call::text(const std::string& key) const {
  for (const auto& [name, value] : query) {
    if (name == key) return value.value_or(std::string());
  }
  return {};
}

bool Call::has(const std::string& key) const {
  for (const auto& entry : query) {
    if (entry.first == key) return true;
  }
  return false;
}

std::vector<std::string> Call::list(const std::string& key) const {
  std::vector<std::string> values;
  for (const auto& [name, value] : query) {
    if (name == key && value) values.push_back(*value);
  }
  return values;
}

long long Call::number(const std::string& key, long long fallback) const {
  try {
    const std::string value = text(key);
    // stoll stops at the first non-digit, so "12abc" gives 12; text with no leading number, or one
    // out of range, throws and ends in the fallback.
    return value.empty() ? fallback : std::stoll(value);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string Call::bodyText(const std::string& key) const {
  if (!body.is_object() || !body.contains(key)) return {};
  return textOf(body[key]);
}

std::vector<std::string> Call::bodyList(const std::string& key) const {
  std::vector<std::string> values;
  if (!body.is_object() || !body.contains(key) || !body[key].is_array()) return values;
  for (const Json& item : body[key]) values.push_back(textOf(item));
  return values;
}

Json ok(Json data) { return Json{{"code", 200}, {"msg", "success"}, {"data", std::move(data)}}; }

Json failure(int code, const std::string& msg) {
  return Json{{"code", code}, {"msg", msg}, {"data", nullptr}};
}

Json paged(const Json& all, long long pageNum, long long pageSize) {
  Json page = Json::array();
  if (pageNum < 1) pageNum = 1;
  if (pageSize < 1) pageSize = 10;
  // Pages count from 1: page 3 of size 10 starts at index 20 and, with 24 entries, holds the last
  // four while total stays 24. A page past the end is empty.
  const long long first = (pageNum - 1) * pageSize;
  for (long long i = first; i < static_cast<long long>(all.size()) && i < first + pageSize; ++i) {
    page.push_back(all[static_cast<std::size_t>(i)]);
  }
  return Json{{"code", 200},
              {"msg", "success"},
              {"total", static_cast<long long>(all.size())},
              {"data", std::move(page)}};
}

std::string timeText(Clock::time_point at) {
  const std::time_t seconds = Clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::ostringstream out;
  out << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
  return out.str();
}

std::string nowText() { return timeText(Clock::now()); }

std::string isoTime(Clock::time_point at) {
  const std::time_t seconds = Clock::to_time_t(at);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
  std::ostringstream out;
  // setw lasts for one output and is repeated, while the fill character stays set. An offset of
  // -330 minutes prints as "-05:30": the sign is written once and labs keeps it out of both parts.
  out << std::put_time(&local, "%Y-%m-%dT%H:%M:%S") << '.' << std::setfill('0') << std::setw(3)
      << (milliseconds + 1000) % 1000 << (offset < 0 ? '-' : '+') << std::setw(2)
      << std::labs(offset) / 60 << ':' << std::setw(2) << std::labs(offset) % 60;
  return out.str();
}

void noteRecorded(const Json& entry) {
  std::cerr << "demo_service: recorded " + entry.dump() + "\n" << std::flush;
}

Clock::time_point parseTime(const std::string& text) {
  std::tm local{};
  std::istringstream in(text);
  in >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return Clock::now();
  // -1 makes mktime work out whether daylight saving applies on that date; the zeroed field would
  // claim that it does not.
  local.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&local));
}

std::vector<std::string> commaSplit(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace demo_service
