/*
 * Holds the user's settings in memory and renders them as text. The constructor starts from the
 * member defaults and runs nearly all its arguments through the setters, which ignore empty
 * values, so a partly filled Fields gives a complete record. The text form masks the values of the
 * two maps, and for that reason the comparison of records checks those maps separately before it
 * compares texts.
 */
#include "settings/persistent_data.h"

#include <nlohmann/json.hpp>

namespace {

// An empty optional means "leave as is", so it cannot clear a field; a text is cleared by passing
// an empty QString.
template <class T>
void keepUnlessNone(T& field, std::optional<T> value) {
  if (value) field = std::move(*value);
}

// Refusing null keeps the map and list pointers valid: they start out with empty objects, and
// toString and sameContent dereference them unchecked. Moving from a record does leave its
// pointers null. To empty a list, pass a new empty object.
template <class T>
void keepUnlessNull(std::shared_ptr<T>& field, std::shared_ptr<T> value) {
  if (value) field = std::move(value);
}

// Compact output with non-ASCII characters left readable. The replace handler puts a replacement
// character in place of invalid UTF-8, where the default handler would throw.
QString dump(const nlohmann::ordered_json& json) {
  return QString::fromStdString(
      json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// ISO-8601 with milliseconds; a local time has no zone suffix, a UTC time ends in "Z".
QString isoTime(const QDateTime& time) {
  const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
  // A time with an offset or a named zone is converted to local time, since the text would not say
  // which zone it belongs to.
  if (time.timeSpec() == Qt::UTC) return time.toString(format) + QLatin1Char('Z');
  return time.toLocalTime().toString(format);
}

}  // namespace

QString textMapJson(const TextMap& map, bool masked) {
  // The ordered type keeps the order of the entries instead of sorting by key. Starting from
  // object() makes an empty map come out as {} rather than null.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [key, value] : map.entries()) {
    if (!value) {
      json[key.toStdString()] = nullptr;
    } else {
      // The mask has a fixed length, so it does not give away the length of the value. Entries a
      // with "x" and b with none become {"a":"******","b":null}.
      json[key.toStdString()] = masked ? std::string(kSecretMask) : value->toStdString();
    }
  }
  return dump(json);
}

QString textListJson(const QStringList& list) {
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const auto& item : list) json.push_back(item.toStdString());
  return dump(json);
}

PersistentData::PersistentData() = default;

// Each empty argument leaves the default in place: without a videoLevel the record keeps 4,
// without a zoomLevel "40%".
PersistentData::PersistentData(Fields fields) {
  rememberMe(fields.rememberMe);
  closeSilently(fields.closeSilently);
  quitOnClose(fields.quitOnClose);
  landscapeMode(fields.landscapeMode);
  zoomLevel(std::move(fields.zoomLevel));
  resolution(std::move(fields.resolution));
  videoLevel(fields.videoLevel);
  loginList(std::move(fields.loginList));
  authList(std::move(fields.authList));
  noWeakPasswordList(std::move(fields.noWeakPasswordList));
  haveNoAccessDevice(fields.haveNoAccessDevice);
  expireWarningList(std::move(fields.expireWarningList));
  autoLogin(fields.autoLogin);
  rememberList(std::move(fields.rememberList));
  // A public member without a setter, assigned directly; its default is none as well, so an empty
  // argument changes nothing.
  previousActivityPopupTime = std::move(fields.previousActivityPopupTime);
}

void PersistentData::rememberMe(std::optional<bool> value) { keepUnlessNone(_rememberMe, value); }
void PersistentData::closeSilently(std::optional<bool> value) {
  keepUnlessNone(_closeSilently, value);
}
void PersistentData::quitOnClose(std::optional<bool> value) { keepUnlessNone(_quitOnClose, value); }
void PersistentData::landscapeMode(std::optional<bool> value) {
  keepUnlessNone(_landscapeMode, value);
}
void PersistentData::zoomLevel(std::optional<QString> value) {
  keepUnlessNone(_zoomLevel, std::move(value));
}
void PersistentData::resolution(std::optional<QString> value) {
  keepUnlessNone(_resolution, std::move(value));
}
void PersistentData::videoLevel(std::optional<qint64> value) { keepUnlessNone(_videoLevel, value); }
void PersistentData::loginList(SharedTextMap value) {
  keepUnlessNull(_loginList, std::move(value));
}
void PersistentData::authList(SharedTextList value) { keepUnlessNull(_authList, std::move(value)); }
void PersistentData::noWeakPasswordList(SharedTextList value) {
  keepUnlessNull(_noWeakPasswordList, std::move(value));
}
void PersistentData::haveNoAccessDevice(std::optional<bool> value) {
  keepUnlessNone(_haveNoAccessDevice, value);
}
void PersistentData::expireWarningList(SharedTextList value) {
  keepUnlessNull(_expireWarningList, std::move(value));
}
void PersistentData::autoLogin(std::optional<bool> value) { keepUnlessNone(_autoLogin, value); }
void PersistentData::rememberList(SharedTextMap value) {
  keepUnlessNull(_rememberList, std::move(value));
}

// sameContent relies on this text for the fields outside the two maps, so a new field has to
// appear here or a change to it would go unnoticed there.
QString PersistentData::toString() const {
  // Texts of zoomLevel and resolution are quoted as they are, nothing escaped; the list of
  // expiry-warning marks follows its colon without a blank.
  const QString time =
      previousActivityPopupTime ? isoTime(*previousActivityPopupTime) : QStringLiteral("null");
  return QStringLiteral("{") +                                                //
         "\"rememberMe\": " + flag(_rememberMe) +                             //
         ", \"closeSilently\": " + flag(_closeSilently) +                     //
         ", \"quitOnClose\": " + flag(_quitOnClose) +                         //
         ", \"landscapeMode\": " + flag(_landscapeMode) +                     //
         ", \"zoomLevel\": \"" + _zoomLevel + "\"" +                          //
         ", \"resolution\": \"" + _resolution + "\"" +                        //
         ", \"videoLevel\": " + QString::number(_videoLevel) +                //
         ", \"loginList\": " + textMapJson(*_loginList, true) +               //
         ", \"authList\": " + textListJson(*_authList) +                      //
         ", \"noWeakPasswordList\": " + textListJson(*_noWeakPasswordList) +  //
         ", \"haveNoAccessDevice\": " + flag(_haveNoAccessDevice) +           //
         ", \"expireWarningList\":" + textListJson(*_expireWarningList) +     //
         ", \"autoLogin\": " + flag(_autoLogin) +                             //
         ", \"rememberList\": " + textMapJson(*_rememberList, true) +         //
         ", \"previousActivityPopupTime\": " + time + "}";
}

// The texts alone are not enough: two records whose loginList has the same keys but different
// values print the same masks. The maps are compared first, so the texts are built only when the
// maps are equal.
bool PersistentData::sameContent(const PersistentData& other) const {
  return *_loginList == *other._loginList && *_rememberList == *other._rememberList &&
         toString() == other.toString();
}
