// Settings access by key: the key tables of Global::getPersistentData and
// Global::setPersistentData, saving, and GlobalDataNotifier.
#include <gtest/gtest.h>

#include "session_fakes.h"
#include "settings_fixture.h"

namespace {

using Fields = PersistentData::Fields;

// Makes a new map on each call, with the entries in the order given. That order carries meaning:
// the last entry counts as the newest login. A value may be std::nullopt, which textMapJson shows
// as null, so {"b", std::nullopt} becomes {"b":null}.
SharedTextMap logins(std::initializer_list<TextMap::Entry> entries) {
  return std::make_shared<TextMap>(entries);
}
SharedTextList items(QStringList list) { return std::make_shared<QStringList>(std::move(list)); }

// Comparing JSON text covers keys, values and order at once: {"B":"y","A":"T"} is not equal to
// {"A":"T","B":"y"}, so a login that should have moved to the end is noticed.
QString text(const TextMap& map) { return textMapJson(map); }

// One call of setPersistentData: the record it starts from, the logged-in account, the two
// arguments and what must come of it. Fields that a row leaves as {} keep the record's defaults.
struct SetCase {
  const char* name;
  Fields stored;
  std::optional<QString> user;  // the logged-in account, if any
  // No key is a case of its own, different from an unknown key: with no key and no value the
  // logins are emptied, while an unknown key changes nothing.
  std::optional<QString> key;
  SettingValue value;
  // Used twice: as the expected return value and as whether the settings file must have been
  // replaced.
  bool changed;
  // Gets the record in memory after the call. It is nullptr in rows where the return value and the
  // file say enough.
  std::function<void(const PersistentData&)> check;
};

// Each row gets its own folder and session, so rows can be added or reordered freely. After the
// call the row is judged in four steps: return value, file replaced or not, record in memory, and
// file content against memory.
TEST(SettingsAccess, SetKeyTable) {
  // Given in local time, which the two rows about an already stored time rely on: one passes the
  // very same value, the other the same instant in UTC.
  const QDateTime noon(QDate(2024, 1, 2), QTime(12, 0));
  // The clock's readings just before and just after each change.
  static QDateTime changeStarted;
  // Both readings are static so that the lambdas in the table can use them without a capture. They
  // get their values in the loop, long after the table is built.
  static QDateTime changeEnded;
  // Rows with empty Fields lean on the record's defaults: zoomLevel "40%" and videoLevel 4 count
  // as unchanged, so a new default would break them. Note how the form of a userToken value
  // matters: with "y" as the newest token, the map {"token": "y"} reports no change, while the
  // plain text "y" reports one although the logins stay as they were.
  const SetCase cases[] = {
      {"key in another case",
       {},
       {},
       "rememberme",
       true,
       false,
       [](const PersistentData& r) { EXPECT_FALSE(r.rememberMe()); }},
      {"unknown key", {}, {}, "whatever", "x", false, nullptr},
      {"no key, no value empties the logins",
       {.loginList = logins({{"a", "t"}})},
       {},
       {},
       {},
       true,
       [](const PersistentData& r) { EXPECT_TRUE(r.loginList()->isEmpty()); }},
      {"no key, no value, no logins", {}, {}, {}, {}, false, nullptr},
      {"user and token already newest still change",
       {.loginList = logins({{"A", "T"}})},
       {},
       "userToken",
       SettingValue::map({{"user", "A"}, {"token", "T"}}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.loginList()), R"({"A":"T"})"); }},
      {"user and token make the newest login",
       {.loginList = logins({{"A", "x"}, {"B", "y"}})},
       {},
       "userToken",
       SettingValue::map({{"user", "A"}, {"token", "T"}}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.loginList()), R"({"B":"y","A":"T"})"); }},
      {"user alone forgets that token",
       {.loginList = logins({{"A", "x"}, {"B", "y"}})},
       {},
       "userToken",
       SettingValue::map({{"user", "A"}}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.loginList()), R"({"B":"y"})"); }},
      {"user without an entry",
       {.loginList = logins({{"B", "y"}})},
       {},
       "userToken",
       SettingValue::map({{"user", "A"}}),
       false,
       nullptr},
      {"token alone replaces the newest in place",
       {.loginList = logins({{"A", "x"}, {"B", "y"}})},
       {},
       "userToken",
       SettingValue::map({{"token", "T"}}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.loginList()), R"({"A":"x","B":"T"})"); }},
      {"same token alone",
       {.loginList = logins({{"A", "x"}, {"B", "y"}})},
       {},
       "userToken",
       SettingValue::map({{"token", "y"}}),
       false,
       nullptr},
      {"token text with no logins", {}, {}, "userToken", "T", false, nullptr},
      {"same token text still changes",
       {.loginList = logins({{"A", "x"}, {"B", "y"}})},
       {},
       "userToken",
       "y",
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.loginList()), R"({"A":"x","B":"y"})"); }},
      {"empty token text",
       {.loginList = logins({{"A", "x"}})},
       {},
       "userToken",
       "",
       false,
       nullptr},
      {"token of another kind",
       {.loginList = logins({{"A", "x"}})},
       {},
       "userToken",
       5,
       false,
       nullptr},
      {"password of a user",
       {},
       {},
       "userPassword",
       SettingValue::map({{"user", "A"}, {"password", "P"}}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.rememberList()), R"({"A":"P"})"); }},
      {"empty password leaves the user removed",
       {.rememberList = logins({{"A", "P"}})},
       {},
       "userPassword",
       SettingValue::map({{"user", "A"}, {"password", ""}}),
       true,
       [](const PersistentData& r) { EXPECT_TRUE(r.rememberList()->isEmpty()); }},
      {"rememberMe with none",
       {.rememberMe = true},
       {},
       "rememberMe",
       {},
       false,
       [](const PersistentData& r) { EXPECT_TRUE(r.rememberMe()); }},
      {"rememberMe changed",
       {.rememberMe = true},
       {},
       "rememberMe",
       false,
       true,
       [](const PersistentData& r) { EXPECT_FALSE(r.rememberMe()); }},
      {"quitOnClose changed",
       {},
       {},
       "quitOnClose",
       true,
       true,
       [](const PersistentData& r) { EXPECT_TRUE(r.quitOnClose()); }},
      {"zoomLevel unchanged", {}, {}, "zoomLevel", "40%", false, nullptr},
      {"zoomLevel changed",
       {},
       {},
       "zoomLevel",
       "100%",
       true,
       [](const PersistentData& r) { EXPECT_EQ(r.zoomLevel(), "100%"); }},
      {"videoLevel unchanged", {}, {}, "videoLevel", 4, false, nullptr},
      {"videoLevel changed",
       {},
       {},
       "videoLevel",
       2,
       true,
       [](const PersistentData& r) { EXPECT_EQ(r.videoLevel(), 2); }},
      {"loginList without value",
       {.loginList = logins({{"a", "t"}})},
       {},
       "loginList",
       {},
       true,
       [](const PersistentData& r) { EXPECT_TRUE(r.loginList()->isEmpty()); }},
      {"loginList with the same entries",
       {.loginList = logins({{"a", "t"}})},
       {},
       "loginList",
       SettingValue::map({{"a", "t"}}),
       false,
       nullptr},
      {"loginList with other entries",
       {.loginList = logins({{"a", "t"}})},
       {},
       "loginList",
       SettingValue::map({{"b", std::nullopt}}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(text(*r.loginList()), R"({"b":null})"); }},
      {"loginList of another kind",
       {.loginList = logins({{"a", "t"}})},
       {},
       "loginList",
       "x",
       false,
       nullptr},
      {"authList empty text without a user", {}, {}, "authList", "", false, nullptr},
      {"authList empty text, user listed",
       {.authList = items({"A"})},
       "A",
       "authList",
       "",
       false,
       nullptr},
      {"authList empty text, user not listed",
       {},
       "A",
       "authList",
       "",
       true,
       [](const PersistentData& r) { EXPECT_EQ(*r.authList(), QStringList({"A"})); }},
      {"authList account appended",
       {.authList = items({"a"})},
       {},
       "authList",
       "c",
       true,
       [](const PersistentData& r) {
         // The new account goes to the end. QStringList's == heeds order, unlike the setter, which
         // in the next row takes {"b", "a"} for the same list as {"a", "b"}.
         EXPECT_EQ(*r.authList(), QStringList({"a", "c"}));
       }},
      {"authList same items in another order",
       {.authList = items({"a", "b"})},
       {},
       "authList",
       SettingValue::list({"b", "a"}),
       false,
       nullptr},
      {"authList replaced",
       {.authList = items({"a", "b"})},
       {},
       "authList",
       SettingValue::list({"a"}),
       true,
       [](const PersistentData& r) { EXPECT_EQ(*r.authList(), QStringList({"a"})); }},
      {"noWeakPasswordList emptied",
       {.noWeakPasswordList = items({"a"})},
       {},
       "noWeakPasswordList",
       {},
       true,
       [](const PersistentData& r) { EXPECT_TRUE(r.noWeakPasswordList()->isEmpty()); }},
      {"one expiry mark per suffix, newest last",
       {.expireWarningList = items({"y&7", "z&8"})},
       {},
       "expireWarningList",
       "x&7",
       true,
       [](const PersistentData& r) {
         // "x&7" pushes out "y&7", which has the same ending, and is added after "z&8". In the
         // next row the mark has no &, and "aq" is dropped because it ends in "q".
         EXPECT_EQ(*r.expireWarningList(), QStringList({"z&8", "x&7"}));
       }},
      {"expiry mark without &",
       {.expireWarningList = items({"aq"})},
       {},
       "expireWarningList",
       "q",
       true,
       [](const PersistentData& r) { EXPECT_EQ(*r.expireWarningList(), QStringList({"q"})); }},
      {"time set",
       {},
       {},
       "previousActivityPopupTime",
       noon,
       true,
       [&](const PersistentData& r) { EXPECT_EQ(r.previousActivityPopupTime, noon); }},
      {"same time",
       {.previousActivityPopupTime = noon},
       {},
       "previousActivityPopupTime",
       noon,
       false,
       nullptr},
      {"same instant in UTC",
       {.previousActivityPopupTime = noon},
       {},
       "previousActivityPopupTime",
       noon.toUTC(),
       true,
       [](const PersistentData& r) {
         // QDateTime's == compares instants, so it would call noon and noon.toUTC() equal. Only
         // the time spec shows that the new value was really stored.
         EXPECT_EQ(r.previousActivityPopupTime->timeSpec(), Qt::UTC);
       }},
      {"anything else is now",
       {.previousActivityPopupTime = noon},
       {},
       "previousActivityPopupTime",
       "later",
       true,
       [](const PersistentData& r) {
         // Read during the change.
         EXPECT_LE(changeStarted, *r.previousActivityPopupTime);
         // Both bounds are inclusive because the clock counts in milliseconds and all three
         // readings may fall in the same one. The stored noon cannot pass, since it lies before
         // changeStarted.
         EXPECT_LE(*r.previousActivityPopupTime, changeEnded);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the session, so it is destroyed after it.
    fixtures::SettingsFolder folder;
    folder.openWith(c.stored);
    fakes::Session session(c.user);
    // Read once folder and session are set up, so that only the call below can account for a
    // different inode. The inode also gives away a save that wrote the same content again.
    const ino_t before = folder.inode();
    changeStarted = QDateTime::currentDateTime();
    EXPECT_EQ(Global::setPersistentData(c.key, c.value), c.changed);
    // Has to be set before the row's check runs, because the "anything else is now" row uses it as
    // its upper bound.
    changeEnded = QDateTime::currentDateTime();
    // Works in both directions: it fails for a change that was not written and for a write without
    // a change.
    EXPECT_EQ(folder.inode() != before, c.changed) << "saved exactly when changed";
    // Calling an empty std::function would throw, so rows with nullptr are skipped here.
    if (c.check) c.check(*folder.record());
    // The file holds what memory holds (a time reads back as the same instant in local time).
    const auto disk = folder.onDisk();
    const auto& time = folder.record()->previousActivityPopupTime;
    // Taken by the "same instant in UTC" row alone. Its time comes back from the file in local
    // time, so the two are compared as milliseconds since the epoch. The time is optional and
    // unset in many rows, hence the test before it is dereferenced.
    if (time && time->timeSpec() == Qt::UTC) {
      EXPECT_EQ(disk->previousActivityPopupTime->toMSecsSinceEpoch(), time->toMSecsSinceEpoch());
    } else {
      EXPECT_TRUE(disk->sameContent(*folder.record())) << disk->toString().toStdString();
    }
  }
}

// Values are not converted between kinds: videoLevel takes the int 4 but refuses both the text "4"
// and the double 4.0. Not every key throws, though: in SetKeyTable, loginList given a text and
// userToken given a number just return false.
TEST(SettingsAccess, ValueOfTheWrongKindIsATypeErrorAndChangesNothing) {
  const std::pair<const char*, SettingValue> cases[] = {
      {"rememberMe", "true"}, {"closeSilently", 1}, {"haveNoAccessDevice", "no"},
      {"zoomLevel", 100},     {"resolution", true}, {"videoLevel", "4"},
      {"videoLevel", 4.0},
  };
  fixtures::SettingsFolder folder;
  // The login makes the record differ from the defaults, so a failed call that reset it would show
  // in the text compared below.
  folder.openWith({.loginList = logins({{"a", "tok"}})});
  const QString before = folder.record()->toString();
  const ino_t saved = folder.inode();
  for (const auto& [key, value] : cases) {
    EXPECT_THROW(Global::setPersistentData(QString(key), value), SettingTypeError) << key;
  }
  // Checked once after all the throws, so a change left behind by any one of them fails here.
  EXPECT_EQ(folder.record()->toString(), before);
  EXPECT_EQ(folder.inode(), saved);
}

// Follows one stored record through three calls: a different record takes its place, a twin with
// equal content does not, and a record that differs only in a token does again.
TEST(SettingsAccess, AWholeRecordReplacesTheStoredOneOnlyWhenItsTextDiffers) {
  fixtures::SettingsFolder folder;
  folder.openWith({.loginList = logins({{"a", "tok"}})});
  // Names no logins, so taking this record over also drops the stored login "a".
  auto other = std::make_shared<PersistentData>(Fields{.zoomLevel = QStringLiteral("90%")});
  EXPECT_TRUE(Global::setPersistentData(std::nullopt, other));
  EXPECT_EQ(folder.record(), other);  // the given object is now the box's own
  EXPECT_EQ(folder.onDisk()->zoomLevel(), "90%");

  // The same text form counts as "anything else": the logins are emptied instead.
  other->loginList()->set("b", "tok");
  // Equal to the stored record in zoom level and login, but a separate object, so the pointer
  // comparison below can tell which of the two is kept.
  auto twin = std::make_shared<PersistentData>(
      Fields{.zoomLevel = QStringLiteral("90%"), .loginList = logins({{"b", "tok"}})});
  // True although the twin is not taken: the change reported is the emptying of the logins.
  EXPECT_TRUE(Global::setPersistentData(std::nullopt, twin));
  // The stored object stays in place and is edited, which is why the emptied logins can be seen
  // through other.
  EXPECT_EQ(folder.record(), other);
  EXPECT_TRUE(other->loginList()->isEmpty());

  // A record that differs only in a remembered token prints alike (tokens are masked) but is
  // another record: it replaces the stored one.
  other->loginList()->set("b", "tok");
  auto newerToken = std::make_shared<PersistentData>(
      Fields{.zoomLevel = QStringLiteral("90%"), .loginList = logins({{"b", "tok2"}})});
  // A precondition for the rest: if the two texts differed, the next call would no longer show
  // that a token alone is enough.
  ASSERT_EQ(newerToken->toString(), other->toString());
  EXPECT_TRUE(Global::setPersistentData(std::nullopt, newerToken));
  EXPECT_EQ(folder.record(), newerToken);
  // Reads the token itself, since the masked text could not tell "tok2" from "tok".
  EXPECT_EQ(Global::getPersistentData("userToken"), SettingValue("tok2"));
}

// A reader gets the record's own map, not a copy. A caller who wants an edit noticed and saved has
// to hand in a separate map, as the loginList rows of SetKeyTable do.
TEST(SettingsAccess, ReadersShareTheRecordsOwnMapsSoChangesThroughThemAreNotSeen) {
  fixtures::SettingsFolder folder;
  folder.openWith({});
  const SettingValue value = Global::getPersistentData("loginList");
  const SharedTextMap map = *value.get<SharedTextMap>();
  // Compares the shared pointers, so it holds only if both lead to the same map object.
  EXPECT_EQ(map, folder.record()->loginList());
  map->set("a", "tok");  // changes the record itself...
  // ...so giving it back compares it with itself: no change, nothing saved.
  EXPECT_FALSE(Global::setPersistentData("loginList", map));
  // The edit is nevertheless live in memory: "a" is now the newest login for every later read,
  // although the call above reported no change.
  EXPECT_EQ(Global::getPersistentData("activeUser"), SettingValue("a"));
}

// One record serves all rows, because reading does not alter it. "B" has an entry without a token
// and "Z" has no entry; both give an empty value.
TEST(SettingsAccess, GetKeyTable) {
  fixtures::SettingsFolder folder;
  // "C" comes last and is thus the newest login, the account that userToken, activeUser and
  // isAuthed fall back on when no filter is given.
  folder.openWith({.zoomLevel = QStringLiteral("75%"),
                   .loginList = logins({{"A", "ta"}, {"B", std::nullopt}, {"C", "tc"}}),
                   .authList = items({"C"}),
                   .noWeakPasswordList = items({"U"}),
                   .expireWarningList = items({"m&1"})});
  // The current user differs from the newest login on purpose of the two defaults: isAuthed
  // without a filter asks about "C", isNoWeakPassword about "U". Swapping them would turn both
  // answers to false.
  fakes::Session session("U");
  const struct {
    const char* key;
    std::optional<QString> filter;
    SettingValue expected;
  } cases[] = {
      {"userToken", {}, "tc"},
      {"userToken", "", "tc"},  // the empty filter means the newest login
      {"userToken", "A", "ta"},
      {"userToken", "B", {}},
      {"userToken", "Z", {}},
      {"activeUser", {}, "C"},
      {"rememberMe", {}, false},
      {"zoomLevel", {}, "75%"},
      {"zoomValue", {}, 1.0},  // 75% is not in the table
      {"videoLevel", {}, 4},
      {"resolution", {}, ""},
      {"previousActivityPopupTime", {}, {}},
      {"isAuthed", {}, true},  // the newest login's account
      {"isAuthed", "A", false},
      {"isNoWeakPassword", {}, true},  // the current user's account
      {"isNoWeakPassword", "C", false},
      {"authList", {}, {}},  // not a readable key
      {"RememberMe", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Global::getPersistentData(QString(c.key), c.filter), c.expected)
        << c.key << " " << c.filter.value_or("<none>").toStdString();
  }
  // Compares pointers again: lists, like the login map, are handed out as the record's own object.
  // The same goes for the whole record, which is what a read without a key returns.
  EXPECT_EQ(*Global::getPersistentData("expireWarningList").get<SharedTextList>(),
            folder.record()->expireWarningList());
  EXPECT_EQ(*Global::getPersistentData().get<SettingValue::Record>(), folder.record());
}

// With neither a login nor a session there is no account to ask about. The two text keys then give
// an empty value, while the two yes-or-no keys give a definite false, even though both lists have
// an entry.
TEST(SettingsAccess, ReadsWithoutLoginsOrUser) {
  fixtures::SettingsFolder folder;
  folder.openWith({.authList = items({""}), .noWeakPasswordList = items({""})});
  EXPECT_EQ(Global::getPersistentData("userToken"), SettingValue());
  EXPECT_EQ(Global::getPersistentData("activeUser"), SettingValue());
  EXPECT_EQ(Global::getPersistentData("isAuthed"), SettingValue(false));
  EXPECT_EQ(Global::getPersistentData("isNoWeakPassword"), SettingValue(false));
}

TEST(SettingsAccess, ZoomFactors) {
  fixtures::SettingsFolder folder;
  folder.openWith({});
  // Has to come before the loop, whose first pass overwrites the default level.
  EXPECT_EQ(Global::getPersistentData("zoomValue"), SettingValue(0.4));  // the default 40%
  // Factors are looked up, not worked out from the number: "75%" gives 1.0 in GetKeyTable, not
  // 0.75.
  for (const auto& [level, factor] : std::vector<std::pair<QString, double>>{
           {"150%", 1.5}, {"120%", 1.2}, {"100%", 1.0}, {"90%", 0.9}, {"50%", 0.5}, {"", 1.0}}) {
    Global::setPersistentData("zoomLevel", level);
    // An exact comparison of doubles, so each factor must be the very value of the literal in the
    // table.
    EXPECT_EQ(Global::getPersistentData("zoomValue"), SettingValue(factor)) << level.toStdString();
  }
}

// Walks through the notifier's whole life: created with a session, listened to, changed, and
// destroyed with its container.
TEST(GlobalDataNotifier, PublishesOnlyWhenSettingsChanged) {
  fixtures::SettingsFolder folder;
  folder.openWith({.loginList = logins({{"a", "1"}, {"b", "2"}, {"c", "3"}})});
  // Optional, so that Global::ref can be checked before the session exists and again after it has
  // gone, all within one test.
  std::optional<fakes::Session> session;
  EXPECT_EQ(Global::ref, nullptr);
  session.emplace();
  EXPECT_EQ(Global::ref, &session->container);  // set by the notifier's creation

  auto& notifier = session->container.read<GlobalDataNotifier>();
  // The user list runs newest first, the reverse of the stored order a, b, c.
  EXPECT_EQ(notifier.state().userList(), QStringList({"c", "b", "a"}));
  EXPECT_DOUBLE_EQ(notifier.state().zoomValue(), 0.4);
  int published = 0;
  // The count stays at 1 after a single real change, so listening does not by itself deliver the
  // current state.
  Subscription watching = notifier.listen([&](const GlobalDataState&) { ++published; });
  notifier.setPersistentData("zoomLevel", "100%");
  notifier.setPersistentData("zoomLevel", "100%");
  notifier.setPersistentData("rememberme", true);
  // Only the first call counts: the second sets the level already stored, and the third uses a key
  // whose case does not match.
  EXPECT_EQ(published, 1);
  EXPECT_DOUBLE_EQ(notifier.state().zoomValue(), 1.0);
  // The type error passes through the notifier to its caller, and the count below shows that
  // nothing was published on the way.
  EXPECT_THROW(notifier.setPersistentData("zoomLevel", 5), SettingTypeError);
  EXPECT_EQ(published, 1);

  watching.cancel();
  // Destroys the container, so the notifier reference taken from it must not be used after this
  // line.
  session.reset();
  EXPECT_EQ(Global::ref, nullptr);  // gone with its container
}

}  // namespace
