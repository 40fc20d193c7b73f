// Settings access by key: Global::getPersistentData and Global::setPersistentData.
#include <QHash>
#include <stdexcept>

#include "box.h"
#include "commons/global.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_edits.h"

namespace {

namespace edits = persistent_data_edits;
using Record = std::shared_ptr<PersistentData>;

// Has to equal the key under which the start-up stores the first record, or that record would not
// be found here.
const std::string kRecordKey = "persistentData";

// The box is opened by Global::initializeSettings, so reading or changing a setting before that
// throws.
kvstore::Box<PersistentData>& box() {
  if (!Global::persistentDataBox) throw std::logic_error("the settings box is not open");
  return *Global::persistentDataBox;
}

// The stored record, or a new one with all defaults when the box holds none.
Record currentRecord() {
  // A record created here is not put into the box; that happens only when setPersistentData
  // reports a change.
  Record record = box().get(kRecordKey);
  return record ? record : std::make_shared<PersistentData>();
}

// The mobile of the session's user record; none without `Global::ref` or such a record.
std::optional<QString> currentAccount() {
  if (!Global::ref) return std::nullopt;
  return Global::ref->read<UserDataNotifier>().state().mobile();
}

// The last entry of the map counts as the newest login, which is also why userList reverses the
// entries.
std::optional<QString> newestAccount(const TextMap& map) {
  const auto* newest = map.last();
  return newest ? std::optional<QString>(newest->first) : std::nullopt;
}

// Without an account the answer is false, so a missing login is never taken for a marked one.
bool listed(const QStringList& list, const std::optional<QString>& account) {
  return account && list.contains(*account);
}

// A scalar field takes a value of its own kind; none changes nothing; another kind is a
// caller error.
template <class T, class Get, class Set>
bool setScalar(const QString& key, const SettingValue& value, const char* kind, Get get, Set set) {
  // An absent value is let through before the kind check, so it returns false where a value of
  // another kind throws.
  if (value.isNone()) return false;
  const T* given = value.get<T>();
  if (!given) throw SettingTypeError("setting \"" + key.toStdString() + "\" takes " + kind);
  // An equal value reports no change, which spares the caller a write to the box.
  if (*given == get()) return false;
  set(*given);
  return true;
}

// The boolean fields; none when `key` names none of them.
std::optional<bool> setFlag(const QString& key, const SettingValue& value, PersistentData& record) {
  using Getter = bool (PersistentData::*)() const;
  using Setter = void (PersistentData::*)(std::optional<bool>);
  // Getter and setter share one name in PersistentData; the two member pointer types pick the
  // right overload for each half of the pair. The table is built once, on the first call.
  static const QHash<QString, std::pair<Getter, Setter>> flags = {
      {QStringLiteral("rememberMe"), {&PersistentData::rememberMe, &PersistentData::rememberMe}},
      {QStringLiteral("autoLogin"), {&PersistentData::autoLogin, &PersistentData::autoLogin}},
      {QStringLiteral("closeSilently"),
       {&PersistentData::closeSilently, &PersistentData::closeSilently}},
      {QStringLiteral("quitOnClose"), {&PersistentData::quitOnClose, &PersistentData::quitOnClose}},
      {QStringLiteral("landscapeMode"),
       {&PersistentData::landscapeMode, &PersistentData::landscapeMode}},
      {QStringLiteral("haveNoAccessDevice"),
       {&PersistentData::haveNoAccessDevice, &PersistentData::haveNoAccessDevice}},
  };
  const auto flag = flags.find(key);
  // No result means that the key is not a flag and apply has to go on looking; false means a flag
  // that kept its value.
  if (flag == flags.end()) return std::nullopt;
  const auto get = flag->first;
  const auto set = flag->second;
  return setScalar<bool>(
      key, value, "a boolean", [&] { return (record.*get)(); },
      [&](bool next) { (record.*set)(next); });
}

// "loginList" or "rememberList".
bool setMap(const SettingValue& value, const SharedTextMap& stored, PersistentData& record,
            void (PersistentData::*set)(SharedTextMap)) {
  // An absent value empties the map in place, so the caller has to pass the record's own map as
  // `stored`. Whether it had entries is read first, since afterwards it is always empty.
  if (value.isNone()) {
    const bool hadEntries = !stored->isEmpty();
    stored->clear();
    return hadEntries;
  }
  const SharedTextMap* given = value.get<SharedTextMap>();
  // A value of another kind is ignored here, while setScalar throws for it.
  if (!given || **given == *stored) return false;
  (record.*set)(*given);
  return true;
}

// "authList", "noWeakPasswordList" or "expireWarningList".
bool setList(const SettingValue& value, const SharedTextList& stored, PersistentData& record,
             void (PersistentData::*set)(SharedTextList), bool oneMarkPerSuffix) {
  if (value.isNone()) {
    const bool hadItems = !stored->isEmpty();
    stored->clear();
    return hadItems;
  }
  if (const SharedTextList* given = value.get<SharedTextList>()) {
    if (!edits::listReplaces(*stored, **given)) return false;
    (record.*set)(*given);
    return true;
  }
  if (const QString* text = value.get<QString>()) {
    // An empty text stands for the session's account. When there is none, nothing is marked and
    // the record counts as unchanged.
    const std::optional<QString> account = text->isEmpty() ? currentAccount() : *text;
    return account && edits::markAccount(*stored, *account, oneMarkPerSuffix);
  }
  return false;
}

// "userToken" ("token" in loginList) or "userPassword" ("password" in rememberList).
bool setNewestEntry(const SettingValue& value, TextMap& map, const QString& entryName) {
  // A map goes through updateEntry under the given entry name, while a plain text carries no
  // account and so can only go to the newest entry. An empty text matches neither branch and
  // changes nothing.
  if (const SharedTextMap* given = value.get<SharedTextMap>()) {
    return edits::updateEntry(map, **given, entryName);
  }
  if (const QString* text = value.get<QString>(); text && !text->isEmpty()) {
    return edits::replaceNewestValue(map, *text);
  }
  return false;
}

bool setTime(const SettingValue& value, PersistentData& record) {
  const QDateTime* given = value.get<QDateTime>();
  // An absent value, one of another kind or an invalid time all stand for the present moment, so
  // setting this key without a value stamps the current time.
  const QDateTime next = given && given->isValid() ? *given : QDateTime::currentDateTime();
  const auto& stored = record.previousActivityPopupTime;
  // Another instant, or the same instant in another zone kind, is a change.
  const bool changed = !stored || stored->toMSecsSinceEpoch() != next.toMSecsSinceEpoch() ||
                       stored->timeSpec() != next.timeSpec();
  // `stored` is a reference to this very field, so the comparison has to come before the
  // assignment; afterwards both sides would be equal.
  record.previousActivityPopupTime = next;
  return changed;
}

// Applies one change to the record; true when it changed it.
bool apply(const QString& key, const SettingValue& value, PersistentData& record) {
  // These two keys have no field of their own: they edit the login and remember maps of the record
  // in place.
  if (key == "userToken") return setNewestEntry(value, *record.loginList(), "token");
  if (key == "userPassword") return setNewestEntry(value, *record.rememberList(), "password");
  // The optional is tested for presence, not for its truth, so a flag that kept its value ends the
  // search here too.
  if (const std::optional<bool> changed = setFlag(key, value, record)) return *changed;
  if (key == "zoomLevel") {
    return setScalar<QString>(
        key, value, "a text", [&] { return record.zoomLevel(); },
        [&](const QString& next) { record.zoomLevel(next); });
  }
  if (key == "resolution") {
    return setScalar<QString>(
        key, value, "a text", [&] { return record.resolution(); },
        [&](const QString& next) { record.resolution(next); });
  }
  if (key == "videoLevel") {
    return setScalar<qint64>(
        key, value, "an integer", [&] { return record.videoLevel(); },
        [&](qint64 next) { record.videoLevel(next); });
  }
  if (key == "loginList")
    return setMap(value, record.loginList(), record, &PersistentData::loginList);
  if (key == "rememberList") {
    return setMap(value, record.rememberList(), record, &PersistentData::rememberList);
  }
  if (key == "authList") {
    return setList(value, record.authList(), record, &PersistentData::authList, false);
  }
  if (key == "noWeakPasswordList") {
    return setList(value, record.noWeakPasswordList(), record, &PersistentData::noWeakPasswordList,
                   false);
  }
  // This is the one list that asks markAccount for a single mark per suffix.
  if (key == "expireWarningList") {
    return setList(value, record.expireWarningList(), record, &PersistentData::expireWarningList,
                   true);
  }
  if (key == "previousActivityPopupTime") return setTime(value, record);
  // Unknown keys change nothing and raise no error. That includes names that getPersistentData
  // derives, such as "activeUser", "zoomValue" and "isAuthed", which can be read but not set.
  return false;
}

}  // namespace

SettingValue Global::getPersistentData(const std::optional<QString>& key,
                                       const std::optional<QString>& filter) {
  const Record record = currentRecord();
  if (!key) return SettingValue(record);
  const QString& name = *key;
  const TextMap& logins = *record->loginList();
  if (name == "userToken") {
    // With logins a → t1 and b → t2, filter a gives t1, filter c gives an empty value and not the
    // newest token, and an absent or empty filter gives t2.
    if (filter && !filter->isEmpty()) {
      const auto* token = logins.find(*filter);
      return token ? SettingValue(*token) : SettingValue();
    }
    const auto* newest = logins.last();
    return newest ? SettingValue(newest->second) : SettingValue();
  }
  if (name == "activeUser") return SettingValue(newestAccount(logins));
  if (name == "autoLogin") return record->autoLogin();
  if (name == "rememberMe") return record->rememberMe();
  if (name == "closeSilently") return record->closeSilently();
  if (name == "quitOnClose") return record->quitOnClose();
  if (name == "landscapeMode") return record->landscapeMode();
  if (name == "haveNoAccessDevice") return record->haveNoAccessDevice();
  if (name == "zoomLevel") return record->zoomLevel();
  if (name == "resolution") return record->resolution();
  if (name == "videoLevel") return record->videoLevel();
  if (name == "loginList") return record->loginList();
  if (name == "rememberList") return record->rememberList();
  if (name == "expireWarningList") return record->expireWarningList();
  if (name == "previousActivityPopupTime") return SettingValue(record->previousActivityPopupTime);
  // Computed from the stored zoom level on each read, so it follows a change of "zoomLevel"
  // without being saved itself.
  if (name == "zoomValue") return edits::zoomFactor(record->zoomLevel());
  if (name == "isAuthed") {
    // Falls back to the newest login, so it can answer without a container.
    return listed(*record->authList(), filter ? filter : newestAccount(logins));
  }
  if (name == "isNoWeakPassword") {
    // Falls back to the session's mobile instead, which needs `Global::ref`; without it or a
    // mobile the answer is false.
    return listed(*record->noWeakPasswordList(), filter ? filter : currentAccount());
  }
  return SettingValue();
}

bool Global::setPersistentData(const std::optional<QString>& key, const SettingValue& value) {
  Record record = currentRecord();
  bool changed = false;
  if (!key) {
    // Without a key, a record of different content replaces the stored one whole; otherwise the
    // login list is emptied.
    const Record* given = value.get<Record>();
    if (given && !(*given)->sameContent(*record)) {
      record = *given;
      changed = true;
    } else {
      // Read before the clearing, so emptying an already empty list is not reported as a change.
      changed = !record->loginList()->isEmpty();
      record->loginList()->clear();
    }
  } else {
    changed = apply(*key, value, *record);
  }
  // Edits made in place reach the box only through this call, so a branch that alters the record
  // has to return true. GlobalDataNotifier relies on the same result to decide whether screens are
  // told.
  if (changed) box().put(kRecordKey, record);
  return changed;
}
