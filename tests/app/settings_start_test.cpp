// Opening the settings at start-up: the default record, the remember-me rule, protected
// tokens on disk, and boxes that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include "commons/log/brix_logs.h"
#include "kvstore.h"
#include "settings_fixture.h"

namespace {

// Tests that put a box file into a temporary folder, by saving a record or by writing raw bytes,
// then run the start-up opening and look at the result from several sides. The values come back
// through Global, the saved record through a second store, and the rest from the files and the
// log. The open box lives in Global and is shared by the whole process, so each scenario has its
// own folder object, whose destructor closes the box before the next one. Helpers build a token
// value and a correctly framed box file around chosen record bytes, so a bad record can be told
// from a bad frame.
const SettingValue tokenMap(const char* user, const char* token) {
  return SettingValue::map({{"user", user}, {"token", token}});
}

// A box file whose one entry holds `record` as the settings record's bytes.
QByteArray boxFileWith(const std::string& record) {
  kvstore::BinaryWriter payload;
  payload.writeString("persistentData");
  payload.writeByte(0x81);
  // Size and checksum below are taken over the key, the marker byte and the record together, so
  // they match whatever record is passed in. A bad record therefore gets past the frame and fails
  // only when it is decoded.
  std::string bytes = payload.bytes() + record;
  kvstore::BinaryWriter file;
  file.writeUint32(static_cast<std::uint32_t>(bytes.size()));
  file.writeUint32(static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
  return QByteArray("VKVB\x01", 5) + QByteArray::fromStdString(file.bytes() + bytes);
}

// The record is compared once in memory and once through a second store on the same folder, which
// shows that the default was really saved and not only held by the open box.
TEST(SettingsStart, EmptyFolderGetsADefaultRecordBeforeAnythingReadsIt) {
  fixtures::SettingsFolder folder;
  folder.start();
  ASSERT_NE(folder.record(), nullptr);
  EXPECT_EQ(folder.onDisk()->toString(), PersistentData().toString());
  EXPECT_EQ(Global::getPersistentData("rememberMe"), SettingValue(false));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder.app.file("cache.box")).constData(), &info), 0);
  // The mask drops the file type bits that st_mode also carries. What is left must be read and
  // write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The empty login list needs no second save.
  EXPECT_FALSE(Global::setPersistentData("loginList"));
}

TEST(SettingsStart, TokensSurviveOnlyWhileRememberMeIsOn) {
  for (const bool rememberMe : {false, true}) {
    SCOPED_TRACE(rememberMe ? "remember me" : "do not remember me");
    fixtures::SettingsFolder folder;
    // Seeding goes through a store of its own and leaves Global untouched, so start() meets the
    // record as if an earlier run had left it.
    folder.seed({.rememberMe = rememberMe,
                 .loginList = std::make_shared<TextMap>(TextMap{{"a", "tok123"}})});
    folder.start();
    const SettingValue expected = rememberMe ? SettingValue("tok123") : SettingValue();
    EXPECT_EQ(Global::getPersistentData("userToken"), expected);
    // With remember-me off the login list must be empty in the file too, not only hidden from the
    // getter.
    EXPECT_EQ(folder.onDisk()->loginList()->isEmpty(), !rememberMe);
  }
}

TEST(SettingsStart, TokensNeverReachTheDiskInTheClearAndNeedTheirKey) {
  fixtures::SettingsFolder folder;
  // Remember-me has to be on here, or the restarts below would drop the token for that reason and
  // say nothing about the key.
  folder.seed({.rememberMe = true});
  folder.start();
  ASSERT_TRUE(Global::setPersistentData("userToken", tokenMap("13800000001", "tok123")));
  ASSERT_TRUE(Global::setPersistentData(
      "userPassword", SettingValue::map({{"user", "13800000001"}, {"password", "pw456"}})));
  // Closing flushes the box first, so the scan below sees the files with both secrets already
  // saved.
  folder.close();
  // Hidden files and subfolders are included so that a secret left in a side file would be found
  // as well.
  QDirIterator files(folder.app.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  int checked = 0;
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("tok123")) << file.fileName().toStdString();
    EXPECT_FALSE(bytes.contains("pw456")) << file.fileName().toStdString();
    ++checked;
  }
  // Without this check an empty folder would pass, as the loop would have nothing to look at.
  EXPECT_GE(checked, 1);

  folder.start();  // same key: the token is back
  EXPECT_EQ(Global::getPersistentData("userToken"), SettingValue("tok123"));
  folder.close();

  test_support::TempKeyFolder otherKey;  // another user's key: the account stays, its token not
  folder.start();
  EXPECT_EQ(Global::getPersistentData("activeUser"), SettingValue("13800000001"));
  EXPECT_EQ(Global::getPersistentData("userToken"), SettingValue());
  const SettingValue passwords = Global::getPersistentData("rememberList");
  // The account stays as a key in the map with no value: an unreadable password becomes nullopt
  // and does not remove its entry.
  EXPECT_EQ(**passwords.get<SharedTextMap>(), TextMap({{"13800000001", std::nullopt}}));
}

TEST(SettingsStart, CorruptBoxIsMovedAsideLoggedOnceAndTheAppStartsWithDefaults) {
  fixtures::SettingsFolder folder;
  ASSERT_TRUE(QDir(folder.app.path()).mkpath("logs"));
  // The length of 26 takes in the literal's closing zero byte after its 25 characters. The moved
  // file is later compared with all of them.
  const QByteArray garbage("VKVB\x01 this is not a frame", 26);
  folder.app.write("cache.box", garbage);
  // The file name's stamp has whole seconds only, so it can lie before the real moment: a start at
  // 10:00:00.900 is stamped 10:00:00. Going back a second keeps the lower bound below it.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  folder.start();

  EXPECT_EQ(folder.record()->toString(), PersistentData().toString());
  EXPECT_EQ(folder.onDisk()->toString(), PersistentData().toString());
  const QStringList aside = QDir(folder.app.path()).entryList({"cache.box.corrupt-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  // The 14 digits are a four-digit year and five two-digit parts, and the anchors rule out
  // anything after them.
  const auto match = QRegularExpression("^cache\\.box\\.corrupt-(\\d{14})$").match(aside[0]);
  ASSERT_TRUE(match.hasMatch()) << aside[0].toStdString();
  const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyyMMddHHmmss");
  EXPECT_GE(stamp, before.addSecs(-1));
  EXPECT_LE(stamp, QDateTime::currentDateTime());
  QFile moved(folder.app.file(aside[0]));
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), garbage);

  BrixLogs::flush();
  QFile log(folder.app.file("logs/rendering.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_EQ(text.count("Settings box could not be read; moved aside as " + aside[0]), 1);
}

// A box that is there but cannot be read (here a folder in its place, which fails the read even
// for root) may hold the user's settings whole: it stays where it is, the client starts with the
// defaults, and nothing of the run is saved over it.
TEST(SettingsStart, ABoxThatCannotBeReadIsKeptAndNothingIsSavedOverIt) {
  fixtures::SettingsFolder folder;
  ASSERT_TRUE(QDir(folder.app.path()).mkpath("logs"));
  ASSERT_TRUE(QDir(folder.app.path()).mkpath("cache.box"));
  folder.start();

  EXPECT_EQ(folder.record()->toString(), PersistentData().toString());
  EXPECT_TRUE(Global::persistentDataBox->savesHeld());
  // The change is accepted and can be read back from memory although saves are held, so the
  // running client still works with it.
  EXPECT_TRUE(Global::setPersistentData("zoomLevel", QStringLiteral("75%")));
  EXPECT_EQ(Global::getPersistentData("zoomLevel"), SettingValue(QStringLiteral("75%")));
  // Closing flushes the box, the last chance for a held change to reach the disk. The folder must
  // still be there afterwards, with no moved or extra file beside it.
  folder.close();
  EXPECT_TRUE(QFileInfo(folder.app.file("cache.box")).isDir());
  EXPECT_EQ(QDir(folder.app.path()).entryList({"cache.box*"}, QDir::AllEntries | QDir::Hidden),
            QStringList({"cache.box"}));

  BrixLogs::flush();
  QFile log(folder.app.file("logs/rendering.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_EQ(text.count("Settings box could not be read; kept as it is"), 1) << text.toStdString();
  EXPECT_TRUE(text.contains("cache.box: Is a directory")) << text.toStdString();
}

TEST(SettingsStart, UnreadableBoxesOfEveryKindStartWithDefaults) {
  // A record is written as a count of fields, then an index and a value for each. Here the count
  // is 1 and the value has the wrong type for its index.
  kvstore::BinaryWriter wrongKind;  // text at the boolean index 0
  wrongKind.writeByte(1);
  wrongKind.writeDouble(0);
  wrongKind.write(kvstore::Value("true"));
  kvstore::BinaryWriter noneMap;  // none at the map index 7
  noneMap.writeByte(1);
  noneMap.writeDouble(7);
  noneMap.write(kvstore::Value());
  // The length is given because a string built from the bare literal would stop at the zero byte
  // and be empty.
  const QByteArray good = boxFileWith(std::string("\x00", 1));
  // The first two cases have a valid size and checksum and fail in the record itself. The third
  // lacks its last byte, so the stated size is larger than what follows, and the fourth has not
  // even a header.
  const std::pair<const char*, QByteArray> cases[] = {
      {"wrong kind in the record", boxFileWith(wrongKind.bytes())},
      {"none at a map index", boxFileWith(noneMap.bytes())},
      {"truncated", good.left(good.size() - 1)},
      {"empty file", QByteArray()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    fixtures::SettingsFolder folder;
    folder.app.write("cache.box", bytes);
    folder.start();
    EXPECT_EQ(folder.record()->toString(), PersistentData().toString());
    EXPECT_EQ(QDir(folder.app.path()).entryList({"cache.box.corrupt-*"}, QDir::Files).size(), 1);
  }
  // The same framing with a valid record (count 0) opens as it is.
  fixtures::SettingsFolder folder;
  folder.app.write("cache.box", good);
  folder.start();
  // Nothing is moved aside here, which shows that the moves in the loop come from the damage and
  // not from the way boxFileWith frames a file.
  EXPECT_EQ(QDir(folder.app.path()).entryList({"cache.box.corrupt-*"}, QDir::Files).size(), 0);
}

}  // namespace
