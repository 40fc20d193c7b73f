// The Linux stand-in of the query service and the registry: its parsers, its answers and its
// failure codes.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "fixture_tree.h"
#include "sysinfo/account_names.h"
#include "sysinfo/cpuinfo_parser.h"
#include "sysinfo/os_release_parser.h"
#include "sysinfo/registry.h"
#include "sysinfo/utf16.h"
#include "sysinfo/wbem.h"
#include "sysinfo/wql_query.h"

namespace {

using device_info_test::FixtureTree;
using namespace sysinfo;

// The leading blank lines are skipped, and the blank line after "empty value:" ends the block. Of
// its six lines, the one without a colon and the one without a key are dropped, which leaves four
// fields. Trimming takes the tabs and the carriage return off the ends, but the double space
// inside the model name stays.
TEST(ParseCpuInfo, TakesTheFirstBlockWithTrimmedKeysAndValues) {
  const auto block = ParseCpuInfo(
      "\n\nprocessor\t: 0\nmodel name\t: Intel(R)  Core \r\nno colon here\n: no key\n"
      "flags\t\t:\nempty value:\n\nprocessor\t: 1\nmodel name\t: second\n");
  ASSERT_EQ(block.fields.size(), 4u);
  EXPECT_EQ(block.find("processor"), "0");
  EXPECT_EQ(block.find("model name"), "Intel(R)  Core");
  EXPECT_EQ(block.find("flags"), "");
  EXPECT_EQ(block.find("empty value"), "");
  EXPECT_FALSE(block.find("second").has_value());
  EXPECT_TRUE(ParseCpuInfo("").empty());
  // Lines of nothing but white space count as blank, so they yield no block.
  EXPECT_TRUE(ParseCpuInfo("\n \n\t\n").empty());
}

struct OsReleaseCase {
  const char* name;
  const char* text;
  std::map<std::string, std::string> expected;
};

// Names the case in test output.
void PrintTo(const OsReleaseCase& c, std::ostream* out) { *out << c.name; }

class OsReleaseParsing : public testing::TestWithParam<OsReleaseCase> {};

TEST_P(OsReleaseParsing, ReadsShellStyleAssignments) {
  const auto parsed = ParseOsRelease(GetParam().text);
  // The range constructor of std::map keeps the first of equal keys. "LaterWins" would thus fail
  // if the parser returned both assignments in file order: it has to settle duplicates itself.
  const std::map<std::string, std::string> assignments(parsed.begin(), parsed.end());
  EXPECT_EQ(assignments, GetParam().expected);
}

// Inside double quotes a backslash escapes a quote, a backslash or a dollar sign; inside single
// quotes it is an ordinary character. In "MalformedLinesSkipped" the lines fail by an open quote,
// a blank in the key, an empty key, a missing equals sign, an unquoted blank in the value and a
// backslash at the end of an open quote. Each costs only its own line, so V=ok survives.
INSTANTIATE_TEST_SUITE_P(
    Texts, OsReleaseParsing,
    testing::Values(
        OsReleaseCase{"Bare", "ID=debian\nVERSION_ID=12", {{"ID", "debian"}, {"VERSION_ID", "12"}}},
        OsReleaseCase{"DoubleQuoted",
                      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                      {{"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"}}},
        OsReleaseCase{"Escapes", R"(NAME="a \"q\" \\ \$x")", {{"NAME", R"(a "q" \ $x)"}}},
        OsReleaseCase{"SingleQuoted", "NAME='it \\ is'", {{"NAME", "it \\ is"}}},
        OsReleaseCase{"Concatenated", "NAME=\"a\"'b'c", {{"NAME", "abc"}}},
        OsReleaseCase{"CommentsBlanksAndCarriageReturns",
                      "# comment\n\n  \nID=arch\r\n  # NAME=x\n",
                      {{"ID", "arch"}}},
        OsReleaseCase{"MalformedLinesSkipped",
                      "NAME=\"open\nBAD NAME=x\n=x\nNOEQUALS\nID=a b\nV=ok\nE=\"trail\\",
                      {{"V", "ok"}}},
        OsReleaseCase{"LaterWins", "ID=a\nID=b", {{"ID", "b"}}},
        OsReleaseCase{"EmptyValue", "VARIANT=\nX=\"\"", {{"VARIANT", ""}, {"X", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OsReleaseParsing, NameAndPrettyNameDefaultToLinux) {
  const auto parsed = ParseOsRelease("ID=custom\nNAME=Custom\n");
  EXPECT_EQ(OsReleaseValue(parsed, "NAME"), "Custom");
  // The default is the fixed word "Linux"; it isn't derived from NAME, which is "Custom" here.
  EXPECT_EQ(OsReleaseValue(parsed, "PRETTY_NAME"), "Linux");
}

TEST(ParseWqlQuery, AcceptsSelectListsAndRejectsEverythingElse) {
  // Keywords match in any case and white space around names is free, but the names themselves are
  // returned as written.
  const auto query = ParseWqlQuery("select  Name ,Caption,\tSKU  from  Win32_BaseBoard ");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->properties, (std::vector<std::string>{"Name", "Caption", "SKU"}));
  EXPECT_EQ(query->className, "Win32_BaseBoard");
  EXPECT_TRUE(ParseWqlQuery("SELECT * FROM Win32_Processor")->allProperties);
  // Among these are a missing list, a dangling comma, a FROM that runs into the class name and a
  // WHERE clause: the whole text must fit the grammar, with nothing left over.
  for (const char* bad :
       {"", "SELECT", "SELECT FROM X", "SELECT a FROM", "SELECT a, FROM X", "SELECT a FROM X Y",
        "UPDATE a FROM X", "SELECT a;b FROM X", "SELECT a FROMX", "SELECT a FROM X WHERE"}) {
    EXPECT_FALSE(ParseWqlQuery(bad)) << bad;
  }
}

TEST(Utf8ToUtf16, ReplacesEachMalformedByte) {
  // One character each of one, two, three and four bytes; the last becomes a surrogate pair in
  // UTF-16.
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(Utf8ToUtf16("\x80"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");                      // overlong
  // The replacement is made for each byte, not for each sequence, so these three bytes give three
  // U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");            // surrogate
  EXPECT_EQ(Utf8ToUtf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
  EXPECT_EQ(Utf8ToUtf16("x\xE4\xB8"), u"x\uFFFD\uFFFD");                    // cut short
  // The explicit length keeps the NUL, which is converted like other characters instead of ending
  // the text.
  EXPECT_EQ(Utf8ToUtf16(std::string_view("\0", 1)), std::u16string(1, u'\0'));
}

// Goes through the whole chain from locator to first object and returns the code of the first step
// that fails, or else that of Next(), which is kFalse when there is no object. When an earlier
// step fails, object isn't touched. The checks inside are EXPECT because ASSERT can't be used in a
// function that returns a value.
HResult query(const Machine& machine, const char* language, const char* text,
              std::optional<WbemClassObject>& object) {
  std::optional<WbemServices> services;
  std::optional<WbemLocator> locator;
  EXPECT_EQ(WbemLocator::Create(machine, locator), kOk);
  const HResult connected = locator->ConnectServer("root\\cimv2", services);
  if (Failed(connected)) return connected;
  EXPECT_EQ(services->SetProxyBlanket(), kOk);
  std::optional<EnumWbemClassObject> enumerator;
  const HResult result = services->ExecQuery(language, text, enumerator);
  if (Failed(result)) return result;
  return enumerator->Next(object);
}

TEST(QueryService, ReportsEachKindOfFailureWithItsCode) {
  auto tree = FixtureTree::copyOf("typical");
  std::optional<WbemClassObject> object;
  const auto machine = tree.machine();
  // Each query differs from a valid one in a single point, so the code can be traced to it:
  // language, class, property name, then syntax. The last two share kInvalidQuery.
  EXPECT_EQ(query(machine, "SQL", "SELECT Name FROM Win32_Processor", object), kInvalidQueryType);
  EXPECT_EQ(query(machine, "WQL", "SELECT Name FROM Win32_Fan", object), kInvalidClass);
  EXPECT_EQ(query(machine, "WQL", "SELECT Nom FROM Win32_Processor", object), kInvalidQuery);
  EXPECT_EQ(query(machine, "WQL", "SELECT Name Win32_Processor", object), kInvalidQuery);
  // A root that doesn't exist and a root that is a regular file are told apart by their codes.
  EXPECT_EQ(
      query(Machine(tree.root() + "/missing"), "WQL", "SELECT Name FROM Win32_Processor", object),
      kFileNotFound);
  EXPECT_EQ(query(Machine(tree.root() + "/etc/passwd"), "WQL", "SELECT Name FROM Win32_Processor",
                  object),
            kPathNotFound);

  std::optional<WbemLocator> locator;
  WbemLocator::Create(machine, locator);
  std::optional<WbemServices> services;
  EXPECT_EQ(locator->ConnectServer("ROOT\\DEFAULT", services), kInvalidNamespace);
  EXPECT_FALSE(services);
}

TEST(QueryService, HandsOutTheFirstObjectOnceWithOnlyTheSelectedProperties) {
  const auto tree = FixtureTree::copyOf("typical");
  // The services object is built directly, without a locator, as the connection isn't under test
  // here.
  std::optional<WbemServices> services(std::in_place, tree.machine());
  std::optional<EnumWbemClassObject> enumerator;
  ASSERT_EQ(
      services->ExecQuery("WQL", "SELECT Name, NumberOfCores FROM Win32_Processor", enumerator),
      kOk);
  std::optional<WbemClassObject> object;
  ASSERT_EQ(enumerator->Next(object), kOk);
  Variant value;
  // Property names are matched without regard to case: the query wrote NumberOfCores.
  ASSERT_EQ(object->Get("numberofcores", value), kOk);
  EXPECT_EQ(value.type, VarType::I4);
  EXPECT_EQ(value.integer, 8);
  ASSERT_EQ(object->Get("Caption", value), kOk);  // known but not selected
  EXPECT_EQ(value.type, VarType::Null);
  // The second call reports the end with kFalse and also clears object, which still held the first
  // result.
  EXPECT_EQ(enumerator->Next(object), kFalse);
  EXPECT_FALSE(object);
}

TEST(QueryService, ClassesWithoutTheirSourceReadNoObject) {
  auto tree = FixtureTree::copyOf("typical");
  tree.remove("proc/cpuinfo");
  tree.remove("sys/class/dmi");
  tree.remove("proc/sys/kernel/osrelease");
  std::optional<WbemClassObject> object;
  for (const char* text : {"SELECT Name FROM Win32_Processor", "SELECT Name FROM Win32_BaseBoard",
                           "SELECT Caption FROM Win32_OperatingSystem"}) {
    // A missing source is an empty result, not an error, so the code is kFalse and not one of the
    // failure codes.
    EXPECT_EQ(query(tree.machine(), "WQL", text, object), kFalse) << text;
  }
  // The product always answers; its UUID is what the machine id gives.
  ASSERT_EQ(query(tree.machine(), "WQL", "SELECT UUID FROM Win32_ComputerSystemProduct", object),
            kOk);
  Variant uuid;
  ASSERT_EQ(object->Get("UUID", uuid), kOk);
  // This value belongs to the machine id in the "typical" fixture and has to change along with it.
  EXPECT_EQ(uuid.text, u"60C959EE-CB28-4D16-9902-1F8AF924AB4E");
}

TEST(Registry, AnswersTheKnownValuesAndRefusesWhatDoesNotFit) {
  const auto tree = FixtureTree::copyOf("typical");
  std::optional<RegistryKey> key;
  // The key path is given in lower case on purpose, since it is matched without regard to case.
  ASSERT_EQ(RegistryKey::Open(tree.machine(), RegistryRoot::LocalMachine,
                              "software\\microsoft\\windows nt\\currentversion", key),
            kRegistrySuccess);
  RegistryValue value;
  EXPECT_EQ(key->QueryValue("CurrentVersion", 512, value), kRegistrySuccess);
  EXPECT_EQ(value.type, RegistryType::String);
  EXPECT_EQ(value.text, u"5.15.0-91-generic");
  // The size is in bytes. "5.15.0-91-generic" has 17 UTF-16 units and needs one more for its
  // terminator, so 36 bytes are enough and 34 are not.
  EXPECT_EQ(key->QueryValue("CurrentVersion", 34, value), kRegistryMoreData);  // 17 units + 1
  // A refused query also resets value, which held a string from the call before.
  EXPECT_EQ(value.type, RegistryType::None);
  EXPECT_EQ(key->QueryValue("CurrentVersion", 36, value), kRegistrySuccess);
  EXPECT_EQ(key->QueryValue("InstallDate", 4, value), kRegistrySuccess);
  EXPECT_EQ(value.type, RegistryType::Dword);
  // The install date is the modification time of etc/machine-id, which copyOf set to kInstallTime.
  EXPECT_EQ(value.dword, 1700000000u);
  EXPECT_EQ(key->QueryValue("ProductId", 512, value), kRegistryFileNotFound);

  EXPECT_EQ(RegistryKey::Open(tree.machine(), RegistryRoot::LocalMachine, "SOFTWARE\\Other", key),
            kRegistryFileNotFound);
  EXPECT_EQ(RegistryKey::Open(Machine(tree.root() + "/missing"), RegistryRoot::LocalMachine,
                              "SOFTWARE\\Microsoft\\Cryptography", key),
            kRegistryFileNotFound);
  // The key was open before these two calls, so a failed Open() has to clear it.
  EXPECT_FALSE(key);
}

TEST(AccountNames, ComputerNameIsCutTo15UnitsWithoutSplittingAPair) {
  EXPECT_EQ(ComputerNameFromHost("workstation-of-alice"), u"workstation-of-");
  EXPECT_EQ(ComputerNameFromHost("short"), u"short");
  // The 14 letters leave room for one unit, but the emoji needs two. Cutting at 15 would leave
  // half a surrogate pair, so the whole character goes.
  EXPECT_EQ(ComputerNameFromHost("abcdefghijklmn\xF0\x9F\x98\x80"), u"abcdefghijklmn");
}

TEST(AccountNames, NamesThatDoNotFitTheBufferAreRefused) {
  auto tree = FixtureTree::copyOf("typical");
  std::u16string name;
  EXPECT_TRUE(GetUserName(tree.machine(), name, 257));
  EXPECT_EQ(name, u"alice");
  // The size counts UTF-16 units with the terminator. A refused call empties name instead of
  // leaving the old or a shortened one.
  EXPECT_FALSE(GetUserName(tree.machine(), name, 5));  // "alice" and its terminator need 6
  EXPECT_EQ(name, u"");
  // 16 is the 15 units of a cut computer name and its terminator.
  EXPECT_TRUE(GetComputerName(tree.machine(), name, 16));
  EXPECT_EQ(name, u"workstation-of-");

  tree.write("etc/passwd", "root:x:0:0::/root:/bin/sh\n");  // uid 1000 unknown
  EXPECT_FALSE(GetUserName(tree.machine(), name, 257));
  // Without the host name file the call fails; no substitute name is made up.
  tree.remove("proc/sys/kernel/hostname");
  EXPECT_FALSE(GetComputerName(tree.machine(), name, 16));
}

// Compares the default machine, rooted at "/", with the kernel and the user database. The account
// is that of the effective user id, and the test needs an entry for it: where the id has none,
// getpwuid returns null and the assertion fails.
TEST(RunningSystem, AnswersWhatTheSystemCallsSay) {
  const Machine machine;  // "/"
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(machine.kernelRelease().value, names.release);
  EXPECT_EQ(machine.hostName().value, names.nodename);
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(machine.userName().value, user->pw_name);
}

}  // namespace
