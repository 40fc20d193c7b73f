// The library's JSON text gathered from fixture trees: exact layout, escaping, the registry
// fallback and the error lines.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "fixture_tree.h"
#include "system_info.h"

namespace {

using device_info::CollectSystemInfoJson;
using device_info_test::FixtureTree;
using nlohmann::ordered_json;

// Reads the file as raw bytes from the folder above the fixtures. Binary mode keeps line ends
// untouched, which a byte-exact comparison needs. A file that can't be opened gives an empty
// string rather than an error, so the caller must check for that.
std::string readGolden(const std::string& name) {
  std::ifstream in(std::string(DEVICE_INFO_FIXTURES) + "/../" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the collector with its error lines caught in a string stream. A caller that passes no
// `errors` drops those lines unchecked; one that does gets its string overwritten, not appended
// to.
std::string collect(const sysinfo::Machine& machine, std::string* errors = nullptr) {
  std::ostringstream lines;
  std::string json = CollectSystemInfoJson(machine, lines);
  if (errors) *errors = lines.str();
  return json;
}

// The layout when nothing could be read: empty texts, zeros and the fallback's fixed texts.
constexpr const char* kNothingRead =
    R"({"cpu":{"Name":"","Caption":"","Manufacturer":"","DeviceID":"","ProcessorId":"",)"
    R"("SerialNumber":"","NumberOfCores":0,"NumberOfEnabledCore":0,"NumberOfLogicalProcessors":0,)"
    R"("CurrentClockSpeed":0,"MaxClockSpeed":0,"Architecture":0},"baseboard":{"Name":"",)"
    R"("Caption":"","Manufacturer":"","Product":"","SerialNumber":"","SKU":"","Version":"",)"
    R"("Tag":""},"os":{"Caption":"","Version":"","InstallDate":"","OSArchitecture":"x64",)"
    R"("SerialNumber":"","RegisteredUser":"","CSName":"","Manufacturer":"Microsoft Corporation",)"
    R"("Organization":"QXB","UUID":""}})";

TEST(SystemInfoJson, TypicalMachineGivesTheGoldenTextWithoutErrorLines) {
  const auto tree = FixtureTree::copyOf("typical");
  std::string errors;
  const std::string json = collect(tree.machine(), &errors);
  const std::string golden = readGolden("typical.golden.json");
  // A missing golden file reads as empty, so stop here with that cause instead of reporting a
  // difference in the JSON.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(json, golden);
  EXPECT_EQ(errors, "");

  // ordered_json keeps the keys in the order of the text, so the first and last key can be
  // checked. Plain nlohmann::json sorts them and would put "baseboard" before "cpu".
  const auto parsed = ordered_json::parse(json);
  EXPECT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed.begin().key(), "cpu");
  EXPECT_EQ(parsed["os"].size(), 10u);
  EXPECT_EQ((--parsed["os"].end()).key(), "UUID");
}

TEST(SystemInfoJson, EachCallReadsTheFactsAnew) {
  const auto tree = FixtureTree::copyOf("typical");
  // One Machine serves all three calls, so a fact cached in it or in the collector would make the
  // last call return the old caption.
  const auto machine = tree.machine();
  const std::string first = collect(machine);
  EXPECT_EQ(collect(machine), first);
  tree.write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  const auto os = ordered_json::parse(collect(machine))["os"];
  EXPECT_EQ(os["Caption"], "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(os["Manufacturer"], "Linux");  // NAME unset: the os-release default
}

TEST(SystemInfoJson, QuotesBackslashesControlsAndChineseSurviveAsTheSameCharacters) {
  auto tree = FixtureTree::copyOf("typical");
  // The file holds real quote, backslash, tab and 0x01 characters. Only the newline at the end is
  // dropped on reading: the expected product below still ends in 0x01.
  tree.write("sys/class/dmi/id/board_name", "Board \"Pro\" \\ C:\\x\tend\x01\n");
  // Neither 0xFF nor 0xFE can occur in UTF-8, and each is replaced on its own: two bad bytes give
  // two U+FFFD, written EF BF BD each.
  tree.write("sys/class/dmi/id/board_vendor", "Bad \xff\xfe bytes\n");
  tree.write("etc/os-release",
             "NAME=\"统信\"\nPRETTY_NAME=\"统信 UOS \\\"专业版\\\" 20 \\\\ 家庭\"\n");
  std::string errors;
  const std::string json = collect(tree.machine(), &errors);
  EXPECT_EQ(errors, "");

  // Only '"', '\' and controls are escaped; Chinese is written as raw UTF-8.
  EXPECT_NE(json.find(R"("Product":"Board \"Pro\" \\ C:\\x\tend\u0001")"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"Caption\":\"统信 UOS \\\"专业版\\\" 20 \\\\ 家庭\""), std::string::npos)
      << json;

  const auto parsed = ordered_json::parse(json);
  EXPECT_EQ(parsed["baseboard"]["Product"], "Board \"Pro\" \\ C:\\x\tend\x01");
  EXPECT_EQ(parsed["os"]["Caption"], "统信 UOS \"专业版\" 20 \\ 家庭");
  EXPECT_EQ(parsed["os"]["Manufacturer"], "统信");
  // Bytes that are not UTF-8 become U+FFFD, so the text stays valid UTF-8.
  EXPECT_EQ(parsed["baseboard"]["Manufacturer"], "Bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
}

// One root folder from which no fact can be read. `name` becomes part of the test's name, so it
// must be unique and hold only characters googletest allows there; `errors` is the whole expected
// error text, not a fragment.
struct UnreadableCase {
  const char* name;
  bool rootExists;
  const char* errors;
};

// Names the case in test output.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class NothingReadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(NothingReadable, GivesCompleteJsonWithEmptyFactsAndTheFallbackTexts) {
  const FixtureTree tree;
  // The missing root is a path below a folder that does exist, so no other test or machine can
  // happen to have it.
  const std::string root = GetParam().rootExists ? tree.root() : tree.root() + "/missing";
  std::string errors;
  // Both cases expect the same JSON: the fixed fallback texts such as "Microsoft Corporation"
  // appear whether the connection fails or the queries find nothing. Only the error lines tell the
  // two apart.
  EXPECT_EQ(collect(sysinfo::Machine(root), &errors), kNothingRead);
  EXPECT_EQ(errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Roots, NothingReadable,
                         testing::Values(
                             // No connection: one line for each of the three steps.
                             UnreadableCase{
                                 "MissingRoot", false,
                                 "ConnectServer failed: 80070002\nConnectServer failed: 80070002\n"
                                 "ConnectServer failed: 80070002\n"},
                             // Connected, but no query reads an object: nothing to report.
                             UnreadableCase{"EmptyRoot", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemInfoJson, WithoutTheKernelsReleaseTheOsFactsComeFromTheRegistry) {
  auto tree = FixtureTree::copyOf("typical");
  // Without this file the os query gives no object and writes no error line, and the registry
  // fallback fills the os part. The cpu part still comes from its query, as the name check shows.
  tree.remove("proc/sys/kernel/osrelease");
  std::string errors;
  const auto parsed = ordered_json::parse(collect(tree.machine(), &errors));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(parsed["cpu"]["Name"], "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz");
  // Comparing two ordered_json objects also compares the order of their keys, so the expected text
  // must list them as the library writes them. "workstation-of-" has 15 characters, the most a
  // NetBIOS computer name may have.
  EXPECT_EQ(parsed["os"], ordered_json::parse(R"({
    "Caption": "Ubuntu 22.04.4 LTS", "Version": "", "InstallDate": "1700000000",
    "OSArchitecture": "x64", "SerialNumber": "", "RegisteredUser": "alice",
    "CSName": "workstation-of-", "Manufacturer": "Microsoft Corporation", "Organization": "QXB",
    "UUID": "60C959EE-CB28-4D16-9902-1F8AF924AB4E"})"));
}

TEST(SystemInfoJson, RegistryTextThatDoesNotFitItsBufferIsLeftEmpty) {
  auto tree = FixtureTree::copyOf("typical");
  tree.remove("proc/sys/kernel/osrelease");
  // Rewrites the caption in the same tree and collects again, which works because each call reads
  // the files anew. The kernel release is already gone, so the caption takes the registry path,
  // where the buffer limit applies.
  const auto captionOf = [&](std::size_t length) {
    tree.write("etc/os-release", "PRETTY_NAME=" + std::string(length, 'x') + "\n");
    return ordered_json::parse(collect(tree.machine()))["os"]["Caption"].get<std::string>();
  };
  EXPECT_EQ(captionOf(255), std::string(255, 'x'));  // 255 units and the terminator fit
  // 256 units and the terminator need 257 places, one too many. The text is dropped whole, not cut
  // to 255.
  EXPECT_EQ(captionOf(256), "");
}

TEST(SystemInfoJson, AnUnreadablePropertyWritesItsLineAndStaysEmpty) {
  auto tree = FixtureTree::copyOf("typical");
  // A folder where the serial's file should be cannot be read, whoever runs the test.
  tree.remove("sys/class/dmi/id/board_serial");
  tree.makeFolder("sys/class/dmi/id/board_serial");
  tree.remove("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  tree.makeFolder("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  std::string errors;
  const auto parsed = ordered_json::parse(collect(tree.machine(), &errors));
  // The cpu is read before the baseboard, so the clock's line comes first.
  EXPECT_EQ(errors,
            "GetWMIProperty failed for MaxClockSpeed: 80070005\n"
            "GetWMIProperty failed for SerialNumber: 80070005\n");
  EXPECT_EQ(parsed["baseboard"]["SerialNumber"], "");
  // One failed property does not stop the others of the same object from being read.
  EXPECT_EQ(parsed["baseboard"]["Product"], "PRIME B460M-A");
  // A number whose text could not be read becomes 0, so the JSON keeps its type.
  EXPECT_EQ(parsed["cpu"]["MaxClockSpeed"], 0);
}

TEST(SystemInfoJson, MissingBoardFactsAndAMalformedMachineIdReadAsEmpty) {
  auto tree = FixtureTree::copyOf("typical");
  // A file that is absent counts as a fact without a value and writes no line, unlike one that
  // exists but can't be read.
  tree.remove("sys/class/dmi/id/board_serial");
  tree.write("etc/machine-id", "not-a-machine-id\n");
  std::string errors;
  const auto parsed = ordered_json::parse(collect(tree.machine(), &errors));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(parsed["baseboard"]["SerialNumber"], "");
  EXPECT_EQ(parsed["os"]["UUID"], "");
  EXPECT_EQ(parsed["os"]["Caption"], "Ubuntu 22.04.4 LTS");
}

// The id systemd's sd_id128_get_machine_app_specific gives for `machineId` and the application's
// id, computed here with Qt's HMAC and UUID types.
std::string applicationSpecificId(const std::string& machineId) {
  const auto& application = sysinfo::Machine::kApplicationId;
  // Qt takes the message first and the key second. The key is the machine id as 16 raw bytes,
  // decoded from its 32 hex digits; the application's id is the message. Swapping them would give
  // another digest.
  QByteArray digest = QMessageAuthenticationCode::hash(
      QByteArray(reinterpret_cast<const char*>(application.data()), application.size()),
      QByteArray::fromHex(QByteArray::fromStdString(machineId)), QCryptographicHash::Sha256);
  // SHA-256 gives 32 bytes and a UUID holds 16, so the first half is kept.
  digest.truncate(16);
  // Sets the UUID version to 4 and keeps the low four bits: 0xAB becomes 0x4B.
  digest[6] = static_cast<char>((digest[6] & 0x0F) | 0x40);
  // Sets the two top bits to 10, the RFC 4122 variant: 0xFF becomes 0xBF.
  digest[8] = static_cast<char>((digest[8] & 0x3F) | 0x80);
  return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// The cast to unsigned char matters because JSON text can hold UTF-8 bytes above 0x7F, and
// std::tolower is undefined for negative values.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// machine-id(5): the raw id stays on the machine. The text names the machine by this
// application's hash of it, the same on every call, different for every machine, and holds the
// raw id in no spelling; the registry's fallback answers the same id.
TEST(SystemInfoJson, TheMachineIsNamedByItsApplicationSpecificIdNeverByTheRawOne) {
  // The upper-case id shows that hex digits are accepted in either case.
  const std::string ids[] = {"0f4a3b2c1d0e4f5a8b9c0d1e2f3a4b5c", "00000000000000000000000000000000",
                             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                             "9e1d5a0b7c3f42e8a6d4b2c0e8f6a4d2"};
  std::set<std::string> reported;
  for (const std::string& id : ids) {
    // Each id needs a fresh copy, since the loop's end removes the kernel release from the tree.
    auto tree = FixtureTree::copyOf("typical");
    tree.write("etc/machine-id", id + "\n");
    const std::string json = collect(tree.machine());
    const std::string expected = applicationSpecificId(id);
    EXPECT_EQ(ordered_json::parse(json)["os"]["UUID"], expected) << id;
    EXPECT_EQ(collect(tree.machine()), json) << id;
    // The id and the JSON are both put in lower case, so one search finds any mix of cases. The
    // dashed form splits the 32 digits 8-4-4-4-12, as a UUID field would show them.
    const std::string raw = lowerCase(id);
    const std::string dashed = raw.substr(0, 8) + "-" + raw.substr(8, 4) + "-" + raw.substr(12, 4) +
                               "-" + raw.substr(16, 4) + "-" + raw.substr(20);
    for (const std::string& spelling : {raw, dashed}) {
      EXPECT_EQ(lowerCase(json).find(spelling), std::string::npos) << spelling;
    }
    reported.insert(expected);

    tree.remove("proc/sys/kernel/osrelease");  // the os facts from the registry
    EXPECT_EQ(ordered_json::parse(collect(tree.machine()))["os"]["UUID"], expected) << id;
  }
  // A set drops duplicates, so equal sizes mean that no two ids led to the same reported one.
  EXPECT_EQ(reported.size(), std::size(ids));
}

TEST(SystemInfoJson, AnArm64MachineReportsArchitecture12) {
  auto tree = FixtureTree::copyOf("typical");
  // This replaces the fixture's whole cpuinfo with text that has neither a model name nor a core
  // count. The name and cores therefore read as empty and 0, while the architecture is still
  // recognised.
  tree.write("proc/cpuinfo",
             "processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd evtstrm aes pmull\n"
             "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\n"
             "CPU part\t: 0xd0c\nCPU revision\t: 1\n\nprocessor\t: 1\n");
  const auto cpu = ordered_json::parse(collect(tree.machine()))["cpu"];
  EXPECT_EQ(cpu["Architecture"], 12);
  EXPECT_EQ(cpu["DeviceID"], "CPU0");
  EXPECT_EQ(cpu["Name"], "");
  EXPECT_EQ(cpu["NumberOfCores"], 0);
}

}  // namespace
