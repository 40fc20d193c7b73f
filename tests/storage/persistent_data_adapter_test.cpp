// The stored form of the settings record: golden bytes, tolerant and strict reading, and
// protection of tokens and passwords.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "kvstore.h"
#include "settings/persistent_data_adapter.h"

namespace {

using kvstore::Value;

// A golden file that cannot be opened yields a marker text, so the comparison fails and its
// message shows why.
QByteArray golden(const char* name) {
  QFile file(QStringLiteral(VEYRA_GOLDEN_DIR "/") + name);
  if (!file.open(QIODevice::ReadOnly)) return "<missing golden file>";
  return file.readAll();
}

std::string hex(std::string_view bytes) {
  return QByteArray(bytes.data(), bytes.size()).toHex().toStdString();
}

class PersistentDataStoredForm : public testing::Test {
 protected:
  std::filesystem::path keyFolder(const QTemporaryDir& dir) const {
    return dir.path().toStdString();
  }

  std::string write(const PersistentData& record) const {
    kvstore::BinaryWriter writer;
    adapter.write(writer, record);
    return writer.bytes();
  }
  // Uses the fixture's adapter unless a test passes one with another key. The whole input must be
  // consumed, because leftover bytes would mean that the adapter lost its place in the record.
  PersistentData read(std::string_view bytes, const PersistentDataAdapter* with = nullptr) const {
    kvstore::BinaryReader reader(bytes);
    PersistentData record = (with ? *with : adapter).read(reader);
    EXPECT_EQ(reader.remaining(), 0u);
    return record;
  }
  // A record made of (index, value) pairs, in the given order.
  std::string fields(const std::vector<std::pair<double, Value>>& pairs) const {
    // The count is one byte, so at most 255 pairs fit. Each index goes out as a bare double of 8
    // bytes without a tag; only the value is tagged.
    kvstore::BinaryWriter writer;
    writer.writeByte(static_cast<std::uint8_t>(pairs.size()));
    for (const auto& [index, value] : pairs) {
      writer.writeDouble(index);
      writer.write(value);
    }
    return writer.bytes();
  }

  QTemporaryDir keys;
  // Built from the folder in keys, so that member has to stay declared before this one.
  PersistentDataAdapter adapter{protect::DataProtection(keyFolder(keys))};
};

// The record starts with a count of 15 fields. Index 0 takes 8 bytes and its boolean 2, so index 1
// starts at 1 + 8 + 2 = 11 and ends just before 19. Checking for 19 bytes first keeps the slices
// below within the data.
TEST_F(PersistentDataStoredForm, DefaultRecordMatchesTheGoldenBytes) {
  const std::string bytes = write(PersistentData());
  ASSERT_GE(bytes.size(), 19u);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 0x0f);     // field count
  EXPECT_EQ(hex(bytes.substr(1, 8)), "0000000000000000");   // index 0
  EXPECT_EQ(hex(bytes.substr(11, 8)), "000000000000f03f");  // index 1
  EXPECT_EQ(hex(bytes), hex(golden("persistent_data_default.bin").toStdString()));
  EXPECT_EQ(read(bytes).toString(), PersistentData().toString());
}

// The accounts carry no secrets here. Protected text depends on the key, and the key folder is new
// for each test, so fixed golden bytes could not match it.
TEST_F(PersistentDataStoredForm, RecordWithValuesMatchesTheGoldenBytes) {
  const PersistentData record({
      .rememberMe = true,
      .quitOnClose = true,
      .zoomLevel = QStringLiteral("100%"),
      .resolution = QStringLiteral("2,720,1080"),
      .videoLevel = 3,
      .loginList = std::make_shared<TextMap>(
          TextMap{{"13800000001", std::nullopt}, {"13800000002", std::nullopt}}),
      .authList = std::make_shared<QStringList>(QStringList{"a"}),
      .noWeakPasswordList = std::make_shared<QStringList>(QStringList{"b", "c"}),
      .haveNoAccessDevice = true,
      .expireWarningList = std::make_shared<QStringList>(QStringList{"x&7"}),
      .autoLogin = true,
      .rememberList = std::make_shared<TextMap>(TextMap{{"13800000002", std::nullopt}}),
      .previousActivityPopupTime = QDateTime::fromMSecsSinceEpoch(1500),
  });
  const std::string bytes = write(record);
  EXPECT_EQ(hex(bytes), hex(golden("persistent_data_sample.bin").toStdString()));
  EXPECT_EQ(read(bytes).toString(), record.toString());
}

TEST_F(PersistentDataStoredForm, DefaultRecordInTheBoxMatchesTheGoldenFile) {
  QTemporaryDir home;
  kvstore::Store store(home.path().toStdString());
  store.registerAdapter(std::make_shared<PersistentDataAdapter>(adapter));
  auto box = store.openBox<PersistentData>("cache");
  box->put("persistentData", std::make_shared<PersistentData>());
  // Waits for the save; without it the file might not be there yet when it is opened below.
  box->flush();
  QFile file(home.filePath("cache.box"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toHex(), golden("cache_default.box").toHex());
}

// Each row is turned into record bytes by fields() and read back. Indexes are cut to whole
// numbers, so 6.99 sets field 6. Indexes 15, -3 and 99.5 match no field, yet their values must
// still be consumed or the next index would be read from the wrong place. Fields left out keep
// their defaults.
TEST_F(PersistentDataStoredForm, TolerantReading) {
  const QDateTime epoch1500 = QDateTime::fromMSecsSinceEpoch(1500, Qt::LocalTime);
  const struct {
    const char* name;
    std::vector<std::pair<double, Value>> pairs;
    std::function<void(const PersistentData&)> check;
  } cases[] = {
      {"count 0 reads as all defaults",
       {},
       [](const PersistentData& r) { EXPECT_EQ(r.toString(), PersistentData().toString()); }},
      {"only indexes 0 and 4",
       {{0, Value(true)}, {4, Value("100%")}},
       [](const PersistentData& r) {
         EXPECT_TRUE(r.rememberMe());
         EXPECT_EQ(r.zoomLevel(), "100%");
         EXPECT_EQ(r.videoLevel(), 4);
         PersistentData expected({.rememberMe = true, .zoomLevel = QStringLiteral("100%")});
         EXPECT_EQ(r.toString(), expected.toString());
       }},
      {"time none",
       {{14, Value()}},
       [](const PersistentData& r) { EXPECT_EQ(r.previousActivityPopupTime, std::nullopt); }},
      {"time of 1500 ms after the epoch, in local time",
       {{14, Value(1500)}},
       [&](const PersistentData& r) {
         // Stops this check before an empty optional is dereferenced.
         ASSERT_TRUE(r.previousActivityPopupTime);
         EXPECT_EQ(r.previousActivityPopupTime->toMSecsSinceEpoch(), 1500);
         // QDateTime's equality compares moments and ignores the time spec, so local time needs a
         // check of its own.
         EXPECT_EQ(r.previousActivityPopupTime->timeSpec(), Qt::LocalTime);
         EXPECT_EQ(*r.previousActivityPopupTime, epoch1500);
       }},
      {"a repeated index keeps the later value",
       {{6, Value(2)}, {6, Value(9)}},
       [](const PersistentData& r) { EXPECT_EQ(r.videoLevel(), 9); }},
      {"unknown indexes are skipped",
       {{15, Value("x")}, {-3, Value(true)}, {99.5, Value()}},
       [](const PersistentData& r) { EXPECT_EQ(r.toString(), PersistentData().toString()); }},
      {"indexes are truncated",
       {{0.9, Value(true)}, {6.99, Value(1)}},
       [](const PersistentData& r) {
         EXPECT_TRUE(r.rememberMe());
         EXPECT_EQ(r.videoLevel(), 1);
       }},
      {"none at a scalar or list index gives the default",
       {{0, Value()}, {4, Value()}, {6, Value()}, {8, Value()}},
       [](const PersistentData& r) { EXPECT_EQ(r.toString(), PersistentData().toString()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(read(fields(c.pairs)));
  }
}

// None is refused at the maps, 7 and 13, although the tolerant cases accept it at list index 8.
// The time of 9'000'000'000'000'000 ms is below 2^53, so a double holds it exactly and the integer
// itself is readable; the failure comes from making a date about 285,000 years after the epoch.
TEST_F(PersistentDataStoredForm, WrongKindsFailTheRead) {
  const struct {
    const char* name;
    std::vector<std::pair<double, Value>> pairs;
  } cases[] = {
      {"text at a boolean index", {{0, Value("true")}}},
      {"integer at a text index", {{4, Value(100)}}},
      {"text at the integer index", {{6, Value("4")}}},
      {"map at a list index", {{8, Value(kvstore::Map{})}}},
      {"none at the login map", {{7, Value()}}},
      {"none at the password map", {{13, Value()}}},
      {"list at a map index", {{7, Value(kvstore::TextList{})}}},
      {"map key that is not text", {{7, Value(kvstore::Map{{Value(1), Value()}})}}},
      {"map value that is neither text nor none",
       {{13, Value(kvstore::Map{{Value("a"), Value(true)}})}}},
      {"text as the time", {{14, Value("1500")}}},
      {"time beyond any date", {{14, Value(std::int64_t{9'000'000'000'000'000})}}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(read(fields(c.pairs)), kvstore::FormatError) << c.name;
  }
  // The explicit length makes this a single byte: a count of 2 with no field after it.
  EXPECT_THROW(read(std::string("\x02", 1)), kvstore::FormatError) << "count beyond the data";
}

TEST_F(PersistentDataStoredForm, LoginsKeepTheirOrderAndTokensAreStoredProtected) {
  auto logins = std::make_shared<TextMap>(TextMap{{"a", "tok123"}, {"b", "tok456"}});
  const PersistentData record(
      {.loginList = logins, .rememberList = std::make_shared<TextMap>(TextMap{{"b", "pw789"}})});
  const std::string bytes = write(record);
  for (const char* secret : {"tok123", "tok456", "pw789"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  // The pattern is a one-letter key after its 4-byte count. It contains zero bytes, so find needs
  // the explicit length of 5. The literal is split because "\x00a" would be read as one longer hex
  // escape.
  EXPECT_LT(bytes.find("\x01\x00\x00\x00"
                       "a",
                       0, 5),
            bytes.find("\x01\x00\x00\x00"
                       "b",
                       0, 5));

  const PersistentData back = read(bytes);
  EXPECT_EQ(back.toString(), record.toString());
  EXPECT_EQ(back.loginList()->last()->first, "b");  // b is still the most recent login
  EXPECT_NE(back.loginList(), logins);              // a fresh map

  // Under another key the accounts stay known, without their secrets.
  QTemporaryDir otherKeys;
  const PersistentDataAdapter other{protect::DataProtection(keyFolder(otherKeys))};
  // The other key cannot unprotect the values, and each then reads as none instead of failing the
  // whole record.
  const PersistentData foreign = read(bytes, &other);
  EXPECT_EQ(*foreign.loginList(), TextMap({{"a", std::nullopt}, {"b", std::nullopt}}));
  EXPECT_EQ(*foreign.rememberList(), TextMap({{"b", std::nullopt}}));
}

// Only the value is lost: its account stays in the map and the read does not throw. A value of the
// wrong kind, such as a boolean, fails the whole read instead, as WrongKindsFailTheRead shows.
TEST_F(PersistentDataStoredForm, ValuesThatCannotBeUnprotectedReadAsNone) {
  const std::string bytes = fields({{7, Value(kvstore::Map{{Value("a"), Value("bm90IGJhc2U2NA==")},
                                                           {Value("b"), Value("%%%")},
                                                           {Value("c"), Value("")}})}});
  EXPECT_EQ(*read(bytes).loginList(),
            TextMap({{"a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt}}));
}

TEST_F(PersistentDataStoredForm, WithoutAKeyTokensAreStoredAsNone) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The parent of this key folder is a regular file, so the folder cannot be created, not even by
  // root, and no key can be kept there.
  const PersistentDataAdapter keyless{
      protect::DataProtection(std::filesystem::path(dir.filePath("file").toStdString()) / "k")};
  kvstore::BinaryWriter writer;
  keyless.write(writer,
                PersistentData({.loginList = std::make_shared<TextMap>(TextMap{{"a", "tok123"}})}));
  // With no key the token must not fall back to plain text: none is stored in its place, and the
  // account is kept.
  EXPECT_EQ(writer.bytes().find("tok123"), std::string::npos);
  EXPECT_EQ(*read(writer.bytes()).loginList(), TextMap({{"a", std::nullopt}}));
}

}  // namespace
