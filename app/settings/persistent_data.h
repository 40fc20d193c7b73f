#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "settings/text_map.h"

// Maps and lists of the record are shared objects: readers get the very object the record
// holds, and setters keep the object they are given.
using SharedTextMap = std::shared_ptr<TextMap>;
using SharedTextList = std::shared_ptr<QStringList>;

// The settings that survive a restart, kept in the box "cache" under "persistentData". The box
// hands out its own instance, so every reader and writer works on the same object; a change
// is durable once the record is put into the box again.
class PersistentData {
 public:
  static constexpr int kFieldCount = 15;

  // The constructor's optional arguments, in field order; one left empty keeps its default.
  struct Fields {
    std::optional<bool> rememberMe = std::nullopt;
    std::optional<bool> closeSilently = std::nullopt;
    std::optional<bool> quitOnClose = std::nullopt;
    std::optional<bool> landscapeMode = std::nullopt;
    std::optional<QString> zoomLevel = std::nullopt;
    std::optional<QString> resolution = std::nullopt;
    std::optional<qint64> videoLevel = std::nullopt;
    SharedTextMap loginList = nullptr;
    SharedTextList authList = nullptr;
    SharedTextList noWeakPasswordList = nullptr;
    std::optional<bool> haveNoAccessDevice = std::nullopt;
    SharedTextList expireWarningList = nullptr;
    std::optional<bool> autoLogin = std::nullopt;
    SharedTextMap rememberList = nullptr;
    std::optional<QDateTime> previousActivityPopupTime = std::nullopt;
  };

  PersistentData();
  explicit PersistentData(Fields fields);
  PersistentData(PersistentData&&) = default;
  PersistentData& operator=(PersistentData&&) = default;
  // A copy would share the maps and lists; records are passed by shared pointer instead.
  PersistentData(const PersistentData&) = delete;
  PersistentData& operator=(const PersistentData&) = delete;

  bool rememberMe() const { return _rememberMe; }
  bool closeSilently() const { return _closeSilently; }
  bool quitOnClose() const { return _quitOnClose; }
  bool landscapeMode() const { return _landscapeMode; }
  const QString& zoomLevel() const { return _zoomLevel; }
  const QString& resolution() const { return _resolution; }
  qint64 videoLevel() const { return _videoLevel; }
  const SharedTextMap& loginList() const { return _loginList; }
  const SharedTextList& authList() const { return _authList; }
  const SharedTextList& noWeakPasswordList() const { return _noWeakPasswordList; }
  bool haveNoAccessDevice() const { return _haveNoAccessDevice; }
  const SharedTextList& expireWarningList() const { return _expireWarningList; }
  bool autoLogin() const { return _autoLogin; }
  const SharedTextMap& rememberList() const { return _rememberList; }

  // Setters: none (or a null object) keeps the present value; maps and lists are kept as
  // the given object. They never save.
  void rememberMe(std::optional<bool> value);
  void closeSilently(std::optional<bool> value);
  void quitOnClose(std::optional<bool> value);
  void landscapeMode(std::optional<bool> value);
  void zoomLevel(std::optional<QString> value);
  void resolution(std::optional<QString> value);
  void videoLevel(std::optional<qint64> value);
  void loginList(SharedTextMap value);
  void authList(SharedTextList value);
  void noWeakPasswordList(SharedTextList value);
  void haveNoAccessDevice(std::optional<bool> value);
  void expireWarningList(SharedTextList value);
  void autoLogin(std::optional<bool> value);
  void rememberList(SharedTextMap value);

  // When the promotion pop-up was last shown; none until then.
  std::optional<QDateTime> previousActivityPopupTime;

  // The record's text form, for logs and failure messages: every field in index order, maps
  // and lists as compact JSON. The remembered tokens and passwords show only as masks (a none
  // value stays null), so a printed record never reveals a secret.
  QString toString() const;
  // Same settings: the same text form and the same remembered tokens and passwords (in the same
  // order). What decides whether a whole record given to the settings replaces the stored one.
  bool sameContent(const PersistentData& other) const;

 private:
  bool _rememberMe = false;
  bool _closeSilently = false;
  bool _quitOnClose = false;
  bool _landscapeMode = false;
  QString _zoomLevel = QStringLiteral("40%");
  QString _resolution;
  qint64 _videoLevel = 4;
  SharedTextMap _loginList = std::make_shared<TextMap>();
  SharedTextList _authList = std::make_shared<QStringList>();
  SharedTextList _noWeakPasswordList = std::make_shared<QStringList>();
  bool _haveNoAccessDevice = false;
  SharedTextList _expireWarningList = std::make_shared<QStringList>();
  bool _autoLogin = false;
  SharedTextMap _rememberList = std::make_shared<TextMap>();
};

// Compact JSON of a map or a list, as the text form writes it; with `masked`, every value
// that is not none shows as kSecretMask.
inline constexpr char kSecretMask[] = "******";
QString textMapJson(const TextMap& map, bool masked = false);
QString textListJson(const QStringList& list);
