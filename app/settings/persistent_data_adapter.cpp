/*
 * Converts the settings record to and from its stored binary form: a count byte, then pairs of a
 * field index and a value. Writing puts out all the fields, with the values of the two maps
 * protected and Base64-encoded. Reading first collects the values by index, then FieldReader
 * checks their kinds and turns them into optional arguments, so that absent fields fall back to
 * the record's defaults. A value of the wrong kind raises FormatError, while a map value that
 * cannot be unprotected only becomes none.
 */
#include "settings/persistent_data_adapter.h"

#include <QByteArray>
#include <array>
#include <cmath>

#include "errors.h"

namespace {

using kvstore::FormatError;
using kvstore::Value;

// These numbers are part of the stored data. Renumbering would load existing records into the
// wrong fields, so a new field goes at the end, together with a higher kFieldCount and a matching
// last entry in the array that write builds.
enum Index {
  rememberMe = 0,
  closeSilently,
  quitOnClose,
  landscapeMode,
  zoomLevel,
  resolution,
  videoLevel,
  loginList,
  authList,
  noWeakPasswordList,
  haveNoAccessDevice,
  expireWarningList,
  autoLogin,
  rememberList,
  previousActivityPopupTime,
};

// The widest range of milliseconds a date of the original platform holds (100 million days).
constexpr qint64 kMaxMilliseconds = 8'640'000'000'000'000;

std::string utf8(const QString& text) { return text.toStdString(); }
QString text(const std::string& bytes) { return QString::fromStdString(bytes); }

kvstore::TextList toTextList(const QStringList& list) {
  kvstore::TextList out;
  out.reserve(static_cast<std::size_t>(list.size()));
  for (const auto& item : list) out.push_back(utf8(item));
  return out;
}

// The stored values by index; an index read twice keeps the later value.
using StoredFields = std::array<std::optional<Value>, PersistentData::kFieldCount>;

// Gives typed access to the collected values. Its scalar and list readers return an empty result
// for an absent field or a stored none, which the record's constructor takes as "keep the
// default".
class FieldReader {
 public:
  explicit FieldReader(StoredFields fields) : _fields(std::move(fields)) {}

  // A present value of type T, none for an absent index or a stored none.
  template <class T>
  const T* value(int index) const {
    // The index is not checked here; callers pass the enumerators above, which stay below
    // kFieldCount. The returned pointer refers into _fields and is valid only as long as this
    // reader.
    const std::optional<Value>& stored = _fields[static_cast<std::size_t>(index)];
    if (!stored || stored->isNone()) return nullptr;
    const T* typed = stored->get<T>();
    if (!typed) throw FormatError("field " + std::to_string(index) + " has the wrong kind");
    return typed;
  }

  std::optional<bool> flag(int index) const {
    const bool* stored = value<bool>(index);
    return stored ? std::optional<bool>(*stored) : std::nullopt;
  }

  std::optional<QString> string(int index) const {
    const std::string* stored = value<std::string>(index);
    return stored ? std::optional<QString>(text(*stored)) : std::nullopt;
  }

  std::optional<qint64> integer(int index) const {
    const std::int64_t* stored = value<std::int64_t>(index);
    return stored ? std::optional<qint64>(*stored) : std::nullopt;
  }

  // An absent list gives null and so keeps the default, whereas a stored empty list gives a new
  // empty object.
  SharedTextList list(int index) const {
    const kvstore::TextList* stored = value<kvstore::TextList>(index);
    if (!stored) return nullptr;
    auto out = std::make_shared<QStringList>();
    for (const auto& item : *stored) out->append(text(item));
    return out;
  }

  // A map index must hold a map when present; its values are unprotected by `reveal`.
  template <class Reveal>
  SharedTextMap map(int index, const Reveal& reveal) const {
    const std::optional<Value>& stored = _fields[static_cast<std::size_t>(index)];
    // Only an absent field counts as missing here. A stored none is not a map and ends in the
    // FormatError below, unlike in value().
    if (!stored) return nullptr;
    const kvstore::Map* entries = stored->get<kvstore::Map>();
    if (!entries) throw FormatError("field " + std::to_string(index) + " is not a map");
    auto out = std::make_shared<TextMap>();
    for (const auto& entry : *entries) {
      const std::string* key = entry.key.get<std::string>();
      const std::string* protectedValue = entry.value.get<std::string>();
      // The key has to be a text; the value may be a text or none, and none is what write stores
      // for a value that is missing or could not be protected.
      if (!key || (!protectedValue && !entry.value.isNone())) {
        throw FormatError("field " + std::to_string(index) + " holds an entry of the wrong kind");
      }
      // When reveal fails, the key stays in the map with a none value, so one unreadable secret
      // does not cost the rest of the record.
      out->set(text(*key), protectedValue ? reveal(*protectedValue) : std::nullopt);
    }
    return out;
  }

  std::optional<QDateTime> time(int index) const {
    const std::int64_t* stored = value<std::int64_t>(index);
    if (!stored) return std::nullopt;
    // Both limits are themselves allowed. The check comes before the conversion, so QDateTime is
    // not handed a value beyond them.
    if (*stored > kMaxMilliseconds || *stored < -kMaxMilliseconds) {
      throw FormatError("field " + std::to_string(index) + " is out of range");
    }
    // Only the instant is stored, not the zone, so a time that was written as UTC comes back as
    // the same moment in local time.
    return QDateTime::fromMSecsSinceEpoch(*stored, Qt::LocalTime);
  }

 private:
  StoredFields _fields;
};

}  // namespace

PersistentDataAdapter::PersistentDataAdapter(protect::DataProtection protection)
    : _protection(std::move(protection)) {}

void PersistentDataAdapter::write(kvstore::BinaryWriter& writer,
                                  const PersistentData& record) const {
  const auto protectedMap = [this](const TextMap& map) {
    kvstore::Map out;
    for (const auto& [key, value] : map.entries()) {
      Value stored;  // none, also when protection fails: a secret is never stored in clear
      if (value) {
        if (auto sealed = _protection.protect(utf8(*value))) {
          // Protection yields raw bytes; Base64 makes them plain ASCII for a text value. The
          // reveal step in read undoes the two in reverse order.
          stored = Value(QByteArray::fromStdString(*sealed).toBase64().toStdString());
        }
      }
      out.push_back({Value(utf8(key)), std::move(stored)});
    }
    return out;
  };
  // The position in this array becomes the stored index, so the order has to match the Index
  // enumeration. An entry left out at the end would not stop compilation: the array would fill up
  // with a none value.
  const std::array<Value, PersistentData::kFieldCount> fields = {
      Value(record.rememberMe()),
      Value(record.closeSilently()),
      Value(record.quitOnClose()),
      Value(record.landscapeMode()),
      Value(utf8(record.zoomLevel())),
      Value(utf8(record.resolution())),
      Value(record.videoLevel()),
      Value(protectedMap(*record.loginList())),
      Value(toTextList(*record.authList())),
      Value(toTextList(*record.noWeakPasswordList())),
      Value(record.haveNoAccessDevice()),
      Value(toTextList(*record.expireWarningList())),
      Value(record.autoLogin()),
      Value(protectedMap(*record.rememberList())),
      record.previousActivityPopupTime
          ? Value(record.previousActivityPopupTime->toMSecsSinceEpoch())
          : Value(),
  };
  // The count has to come first, as read uses it to know how many pairs follow. It is written as
  // one byte, which limits the number of fields to 255.
  writer.writeByte(PersistentData::kFieldCount);
  for (int index = 0; index < PersistentData::kFieldCount; ++index) {
    // The index goes out as a double because read fetches it with readDouble; the two have to
    // change together.
    writer.writeDouble(index);
    writer.write(fields[static_cast<std::size_t>(index)]);
  }
}

PersistentData PersistentDataAdapter::read(kvstore::BinaryReader& reader) const {
  StoredFields stored;
  const int count = reader.readByte();
  for (int i = 0; i < count; ++i) {
    // Fractions are cut off, so 2.9 counts as index 2.
    const double index = std::trunc(reader.readDouble());
    // The value is read even when its index is unknown, because the reader has to move past it to
    // reach the next pair.
    Value value = reader.read();
    // The range is tested on the double, since converting a negative or too large one to an
    // unsigned type is undefined. NaN fails both comparisons and is skipped too.
    if (index >= 0 && index < PersistentData::kFieldCount) {
      stored[static_cast<std::size_t>(index)] = std::move(value);
    }
  }
  const auto reveal = [this](const std::string& base64) -> std::optional<QString> {
    // With this option broken Base64 gives an error and hence none; by default Qt skips invalid
    // characters and would pass damaged bytes on to unprotect.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const auto plain = _protection.unprotect(decoded.decoded.toStdString());
    return plain ? std::optional<QString>(text(*plain)) : std::nullopt;
  };
  const FieldReader fields(std::move(stored));
  // Designated initializers have to follow the declaration order of Fields. In each line the name
  // after the dot is the member and the one in parentheses the Index enumerator.
  return PersistentData(PersistentData::Fields{
      .rememberMe = fields.flag(rememberMe),
      .closeSilently = fields.flag(closeSilently),
      .quitOnClose = fields.flag(quitOnClose),
      .landscapeMode = fields.flag(landscapeMode),
      .zoomLevel = fields.string(zoomLevel),
      .resolution = fields.string(resolution),
      .videoLevel = fields.integer(videoLevel),
      .loginList = fields.map(loginList, reveal),
      .authList = fields.list(authList),
      .noWeakPasswordList = fields.list(noWeakPasswordList),
      .haveNoAccessDevice = fields.flag(haveNoAccessDevice),
      .expireWarningList = fields.list(expireWarningList),
      .autoLogin = fields.flag(autoLogin),
      .rememberList = fields.map(rememberList, reveal),
      .previousActivityPopupTime = fields.time(previousActivityPopupTime),
  });
}
