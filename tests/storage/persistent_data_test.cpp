// The settings record: defaults, setters, shared maps and lists, and its text form.
#include <gtest/gtest.h>

#include "settings/persistent_data.h"

namespace {

// Pins down the settings record from outside: cases build it by default, from a Fields aggregate
// or through setters, then read it back with its getters, toString() and sameContent(). Maps and
// lists are held by shared pointer, so some checks compare the pointers and others what they point
// to. Because toString() hides the values of loginList and rememberList, equality is tested apart
// from the text. The last case tests TextMap alone, whose order of entries the text form follows.
const QString kDefaultText = QString::fromUtf8(
    R"({"rememberMe": false, "closeSilently": false, "quitOnClose": false, "landscapeMode": false, )"
    R"("zoomLevel": "40%", "resolution": "", "videoLevel": 4, "loginList": {}, "authList": [], )"
    R"("noWeakPasswordList": [], "haveNoAccessDevice": false, "expireWarningList":[], )"
    R"("autoLogin": false, "rememberList": {}, "previousActivityPopupTime": null})");

TEST(PersistentData, DefaultsAndTheirTextForm) {
  const PersistentData record;
  // An exact comparison, so key order and spacing count too, even the missing blank after
  // "expireWarningList":.
  EXPECT_EQ(record.toString(), kDefaultText);
  EXPECT_EQ(PersistentData(PersistentData::Fields{}).toString(), kDefaultText);
  // Each record gets maps and lists of its own.
  const PersistentData other;
  // Compares pointers, not contents: both maps are empty and would be equal by value. With one
  // shared default, an entry added through one record would show up in the other.
  EXPECT_NE(record.loginList(), other.loginList());
  EXPECT_NE(record.authList(), other.authList());
}

TEST(PersistentData, TextFormOfGivenValues) {
  auto logins =
      std::make_shared<TextMap>(TextMap{{"13800000001", "tok\"1"}, {"13800000002", std::nullopt}});
  // Designated initialisers must follow the order in which Fields declares its members; those left
  // out, such as closeSilently, keep their defaults.
  const PersistentData record({
      .rememberMe = true,
      .zoomLevel = QStringLiteral("10\"0%"),
      .resolution = QStringLiteral("2,720,1080"),
      .videoLevel = 3,
      .loginList = logins,
      .authList = std::make_shared<QStringList>(QStringList{"a", "云"}),
      .expireWarningList = std::make_shared<QStringList>(QStringList{"x&7"}),
      .previousActivityPopupTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)),
  });
  // Plain strings go in unescaped, so the zoom level 10"0% prints as "10"0%", and the time stands
  // without quotes: a JSON parser would reject this text. The time was built without a zone, hence
  // no suffix, and its 10 milliseconds print as .010.
  EXPECT_EQ(record.toString(),
            QString::fromUtf8(
                R"({"rememberMe": true, "closeSilently": false, "quitOnClose": false, )"
                R"("landscapeMode": false, "zoomLevel": "10"0%", "resolution": "2,720,1080", )"
                R"("videoLevel": 3, "loginList": {"13800000001":"******","13800000002":null}, )"
                R"("authList": ["a","云"], "noWeakPasswordList": [], "haveNoAccessDevice": false, )"
                R"("expireWarningList":["x&7"], "autoLogin": false, "rememberList": {}, )"
                R"("previousActivityPopupTime": 2024-05-06T07:08:09.010})"));
  EXPECT_EQ(record.loginList(), logins);  // the given object itself
}

// The text form goes to logs and failure messages: the remembered tokens and passwords show as
// masks whatever they hold, an absent one stays null, and the accounts stay readable.
TEST(PersistentData, TheTextFormMasksEveryRememberedTokenAndPassword) {
  // The mask is six asterisks whatever the length, so it gives no hint of an empty secret. In the
  // last row, the token printed raw would close its own string and appear as a second key "b".
  const struct {
    const char* name;
    TextMap logins;
    TextMap passwords;
    QString expectedLogins;
    QString expectedPasswords;
  } cases[] = {
      {"one of each",
       {{"13800000001", "tok-SECRET-1"}},
       {{"13800000001", "pw-SECRET-1"}},
       R"({"13800000001":"******"})",
       R"({"13800000001":"******"})"},
      {"absent values stay null",
       {{"a", std::nullopt}, {"b", "tok-SECRET-2"}},
       {{"c", std::nullopt}},
       R"({"a":null,"b":"******"})",
       R"({"c":null})"},
      {"an empty secret is masked too",
       {{"a", ""}},
       {{"b", "******"}},
       R"({"a":"******"})",
       R"({"b":"******"})"},
      {"secrets that look like JSON",
       {{"a", R"(x","b":"SECRET)"}},
       {{"c", "\\SECRET\n"}},
       R"({"a":"******"})",
       R"({"c":"******"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies the maps, so the case's own stay untouched for the comparison after toString().
    const PersistentData record({.loginList = std::make_shared<TextMap>(c.logins),
                                 .rememberList = std::make_shared<TextMap>(c.passwords)});
    const QString text = record.toString();
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
    // The expected text runs from the field's label to the closing brace, so swapped maps or an
    // extra entry would fail.
    EXPECT_TRUE(text.contains(R"("loginList": )" + c.expectedLogins)) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("rememberList": )" + c.expectedPasswords)) << text.toStdString();
    // The record itself keeps the secrets.
    EXPECT_EQ(*record.loginList(), c.logins);
    EXPECT_EQ(*record.rememberList(), c.passwords);
  }
}

// Records that print alike may still differ in a secret: equality looks at the secrets too.
TEST(PersistentData, SameContentTellsRecordsApartByTheirSecrets) {
  // Every call makes new maps, so two records that compare equal do so by content, not by sharing
  // a pointer.
  const auto record = [](TextMap logins, TextMap passwords) {
    return std::make_shared<PersistentData>(
        PersistentData::Fields{.loginList = std::make_shared<TextMap>(std::move(logins)),
                               .rememberList = std::make_shared<TextMap>(std::move(passwords))});
  };
  const auto base = record({{"a", "tok1"}}, {{"a", "pw1"}});
  EXPECT_TRUE(base->sameContent(*record({{"a", "tok1"}}, {{"a", "pw1"}})));
  EXPECT_FALSE(base->sameContent(*record({{"a", "tok2"}}, {{"a", "pw1"}})));
  EXPECT_FALSE(base->sameContent(*record({{"a", "tok1"}}, {{"a", "pw2"}})));
  EXPECT_FALSE(base->sameContent(*record({{"a", std::nullopt}}, {{"a", "pw1"}})));
  EXPECT_FALSE(base->sameContent(PersistentData({.zoomLevel = QStringLiteral("90%")})));
  // Both sides print {"a":"******"} for either map, so equal texts don't prove equal records.
  EXPECT_EQ(base->toString(), record({{"a", "tok2"}}, {{"a", "pw2"}})->toString());
}

TEST(PersistentData, UtcTimeKeepsItsZoneInTheTextForm) {
  PersistentData record;
  record.previousActivityPopupTime = QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC);
  // 1500 ms after the epoch is 00:00:01.500, and UTC adds the Z. The field is printed last, so the
  // closing brace follows it.
  EXPECT_TRUE(
      record.toString().endsWith(R"("previousActivityPopupTime": 1970-01-01T00:00:01.500Z})"));
}

TEST(PersistentData, OrderOfLoginsChangesTheTextForm) {
  const PersistentData ab(
      {.loginList = std::make_shared<TextMap>(TextMap{{"a", "1"}, {"b", "2"}})});
  const PersistentData ba(
      {.loginList = std::make_shared<TextMap>(TextMap{{"b", "2"}, {"a", "1"}})});
  // Both values are masked, so only the order of the keys can make the texts differ.
  EXPECT_NE(ab.toString(), ba.toString());
}

TEST(PersistentData, SettersKeepThePresentValueWhenGivenNone) {
  // Each value set first differs from its default (false, "40%", 4), so a setter that reset the
  // field on an empty argument would be caught.
  PersistentData record;
  record.rememberMe(true);
  record.rememberMe(std::nullopt);
  record.zoomLevel(QStringLiteral("100%"));
  record.zoomLevel(std::nullopt);
  record.videoLevel(2);
  record.videoLevel(std::nullopt);
  const SharedTextMap logins = record.loginList();
  record.loginList(nullptr);
  EXPECT_TRUE(record.rememberMe());
  EXPECT_EQ(record.zoomLevel(), "100%");
  EXPECT_EQ(record.videoLevel(), 2);
  EXPECT_EQ(record.loginList(), logins);

  auto marks = std::make_shared<QStringList>(QStringList{"m"});
  record.expireWarningList(marks);
  marks->append("n");  // the record holds the object itself
  EXPECT_EQ(*record.expireWarningList(), QStringList({"m", "n"}));
}

TEST(TextMap, OrderIsRecency) {
  // The order goes from a, b (unchanged by the overwrite) to b after the removal, then b, a.
  TextMap map{{"a", "1"}, {"b", "2"}};
  map.set("a", "3");  // a present key keeps its place
  EXPECT_EQ(map.last()->first, "b");
  EXPECT_EQ(*map.find("a"), "3");
  EXPECT_TRUE(map.remove("a"));
  EXPECT_FALSE(map.remove("a"));
  map.set("a", std::nullopt);  // back at the end, as the newest
  EXPECT_EQ(map.last()->first, "a");
  // A null pointer means the key is absent; a present key with a null value gives a pointer to an
  // empty optional. ASSERT stops the case before the next line dereferences it.
  ASSERT_NE(map.find("a"), nullptr);
  EXPECT_EQ(*map.find("a"), std::nullopt);
  EXPECT_EQ(map.find("c"), nullptr);
}

}  // namespace
