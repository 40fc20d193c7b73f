// The app's binding to the device-information library: loading, decoding and reading facts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "commons/executable_folder.h"
#include "commons/ffi/varno_device_info.h"
#include "offscreen_app.h"
#include "temp_app_dir.h"

namespace {

using nlohmann::ordered_json;

// The result of one collect() call. A call that ends in VarnoDeviceInfoError leaves info empty and
// puts the exception's text in error; a successful one fills info and leaves error empty.
struct Outcome {
  std::optional<VarnoDeviceInfo> info;
  std::string error;
};

// Turns the thrown error into data, so that a test can check it after the coroutine has ended. The
// collector is taken by value and so lives in the coroutine's frame, but outcome is a reference
// and must outlive the task. Exceptions of other types pass through.
QCoro::Task<> collectInto(VarnoDeviceInfoCollector collector, Outcome& outcome) {
  try {
    outcome.info = co_await collector.collect();
  } catch (const VarnoDeviceInfoError& error) {
    outcome.error = error.what();
  }
}

// Runs the collection to its end before returning: waitFor spins a Qt event loop until the task is
// done, which keeps the local outcome alive for collectInto. The event loop needs an application
// object, hence the call before it.
Outcome collect(const QString& libraryFileName) {
  test_support::offscreenApplication();
  Outcome outcome;
  QCoro::waitFor(collectInto(VarnoDeviceInfoCollector(libraryFileName), outcome));
  return outcome;
}

// The canned id of the fake library.
constexpr char kFakeUuid[] = "01234567-89AB-CDEF-0123-456789ABCDEF";

// The test program's folder is laid out as an installation: the fakes and the built library lie
// beside it.
TEST(VarnoDeviceInfoCollector, ReadsTheFactsOfALibraryBesideTheProgram) {
  test_support::TempAppDir dir;
  const auto outcome = collect("libfake_device_info.so");
  ASSERT_TRUE(outcome.info) << outcome.error;
  const VarnoDeviceInfo& info = *outcome.info;
  // A plain key is looked up inside the "os" object of the library's JSON, not at the top level.
  EXPECT_EQ(info.get("UUID"), kFakeUuid);
  EXPECT_EQ(info.get("Caption"), "统信 UOS 专业版");
  EXPECT_EQ(info.get("Version"), "5.10.0-amd64-desktop");
  EXPECT_TRUE(info.get("Organization").is_null());
  // The empty key gives the whole "os" object. ordered_json compares members in order, so this
  // also checks that Caption, Version and UUID come back in the order in which the library wrote
  // them.
  EXPECT_EQ(info.get(""), ordered_json::parse(R"({"Caption":"统信 UOS 专业版",)"
                                              R"("Version":"5.10.0-amd64-desktop",)"
                                              R"("UUID":"01234567-89AB-CDEF-0123-456789ABCDEF"})"));
  // toString keeps the whole map, member order included.
  const auto again = ordered_json::parse(info.toString());
  // With a sorting JSON type "baseboard" would come first; "cpu" is first only because the
  // library's order is kept.
  EXPECT_EQ(again.begin().key(), "cpu");
  EXPECT_EQ(again["cpu"]["NumberOfCores"], 4);
  EXPECT_EQ(again["baseboard"]["Product"], "Fake Board");
  EXPECT_EQ(varno_device_info::decode(info.toString().c_str()).toString(), info.toString());
}

// The application folder (VEYRA_APP_DIR) holds the user's data, never code: a library planted
// there under the default name (the fake, with its canned facts) is passed over for the built
// one beside the program, whose machine id is this application's hash of /etc/machine-id.
TEST(VarnoDeviceInfoCollector, TheDefaultNameLoadsTheLibraryBesideTheProgramNeverAPlantedOne) {
  test_support::TempAppDir dir;
  // The copy must be in place before collect() runs, or there would be no planted library to pass
  // over.
  ASSERT_TRUE(
      QFile::copy(programFolder() + "libfake_device_info.so", dir.file("libvarno_device_info.so")));
  const auto outcome = collect(VarnoDeviceInfoCollector::defaultLibraryFileName());
  ASSERT_TRUE(outcome.info) << outcome.error;
  EXPECT_NE(outcome.info->get("UUID"), kFakeUuid) << "the planted library was loaded";
  Dl_info loaded{};
  // dladdr maps the address of the export to the file it was loaded from, which proves the choice
  // of library independently of the facts it returns. It returns 0 when no loaded file contains
  // the address.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(varno_device_info::getSystemInfoJson(
                       VarnoDeviceInfoCollector::defaultLibraryFileName())),
                   &loaded),
            0);
  // Both paths are made canonical, so a symbolic link or a relative part in either one doesn't
  // make the same file look different.
  EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(loaded.dli_fname)).canonicalFilePath(),
            QFileInfo(QStringLiteral(REAL_LIBRARY)).canonicalFilePath());

  std::ifstream in("/etc/machine-id");
  // If the file is missing or empty, id stays empty and the checks on the hash are skipped. The
  // extraction stops at white space, so a trailing newline isn't counted in the 32 characters
  // below.
  std::string id;
  in >> id;
  // get<std::string>() throws on a JSON null, so the UUID has to be a string even on a system
  // without a machine id.
  const std::string uuid = outcome.info->get("UUID").get<std::string>();
  if (id.size() == 32) {
    // The shape of a version 4 UUID in capitals: the third group starts with 4 and the fourth with
    // 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(
        uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << uuid;
    // Without hyphens and in lower case, the UUID has the same form as the text of
    // /etc/machine-id. A raw id that was merely regrouped or capitalised would therefore be caught
    // here.
    std::string digits = uuid;
    std::erase(digits, '-');
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(digits, id) << "the raw machine id";
  }
  EXPECT_TRUE(outcome.info->get("Caption").is_string());
  EXPECT_TRUE(outcome.info->get("Version").is_string());
  EXPECT_FALSE(outcome.info->get("Version").get<std::string>().empty());
}

struct LoadFailure {
  // The name becomes part of the test's name, where GoogleTest accepts no spaces or hyphens.
  const char* name;
  const char* fileName;
  const char* message;
};

// Names the case in test output.
void PrintTo(const LoadFailure& c, std::ostream* out) { *out << c.name; }

class CollectFailure : public testing::TestWithParam<LoadFailure> {};

TEST_P(CollectFailure, IsAnErrorThatNamesTheCause) {
  test_support::TempAppDir dir;
  const auto outcome = collect(GetParam().fileName);
  EXPECT_FALSE(outcome.info);
  // Only a part of the text is compared, since the rest of the message may vary with the system
  // and the path.
  EXPECT_NE(outcome.error.find(GetParam().message), std::string::npos) << outcome.error;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, CollectFailure,
    testing::Values(
        LoadFailure{"MissingLibrary", "libvarno_device_info_absent.so", "cannot open"},
        LoadFailure{"MissingExport", "libfake_device_info_without_export.so",
                    "has no export GetSystemInfoJson"},
        // Not beside the program: found by the system's library search, but without the export.
        LoadFailure{"SystemLibraryWithoutExport", "libc.so.6", "has no export GetSystemInfoJson"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  std::optional<std::string> text;  // none: a null pointer
  bool decodes;
  ordered_json uuid;  // get("UUID") when it decodes
  ordered_json os;    // get("") when it decodes
};

// Names the case in test output.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, AcceptsObjectsAndNullOnly) {
  const auto& c = GetParam();
  // An absent text becomes a null pointer, which is a different case from the empty string.
  // decode() gets no length, so it sees the text only up to the first NUL.
  const char* text = c.text ? c.text->c_str() : nullptr;
  if (!c.decodes) {
    EXPECT_THROW(varno_device_info::decode(text), VarnoDeviceInfoError);
    return;
  }
  const VarnoDeviceInfo info = varno_device_info::decode(text);
  EXPECT_EQ(info.get("UUID"), c.uuid);
  EXPECT_EQ(info.get(""), c.os);
}

// A default-constructed ordered_json is null, the value get() gives for a missing member.
const ordered_json kNone;

// An object or null is accepted at the top level, while arrays, strings and numbers are refused
// though they are valid JSON. "BytesAfterNulIgnored" passes the length 10 so that the string keeps
// its NUL and the seven bytes after it; decode() then reads just "{}". The malformed UTF-8 cases
// are a byte that UTF-8 never uses, an overlong "/", the surrogate U+D800 and a three-byte
// character cut to two.
INSTANTIATE_TEST_SUITE_P(
    Texts, Decoding,
    testing::Values(
        DecodeCase{"OsObject", R"({"os":{"UUID":"A-B"}})", true, "A-B",
                   ordered_json::parse(R"({"UUID":"A-B"})")},
        DecodeCase{"NoOs", R"({"cpu":{"UUID":"A-B"}})", true, kNone, kNone},
        DecodeCase{"OsNotAnObject", R"({"os":"text"})", true, kNone, "text"},
        DecodeCase{"OsNull", R"({"os":null})", true, kNone, kNone},
        DecodeCase{"JsonNull", "null", true, kNone, kNone},
        DecodeCase{"BytesAfterNulIgnored", std::string("{}\0garbage", 10), true, kNone, kNone},
        DecodeCase{"NullPointer", std::nullopt, false, kNone, kNone},
        DecodeCase{"Empty", "", false, kNone, kNone},
        DecodeCase{"Array", "[1,2]", false, kNone, kNone},
        DecodeCase{"String", "\"os\"", false, kNone, kNone},
        DecodeCase{"Number", "42", false, kNone, kNone},
        DecodeCase{"Truncated", R"({"os":{)", false, kNone, kNone},
        DecodeCase{"TrailingText", "{} {}", false, kNone, kNone},
        DecodeCase{"StrayByte", "{\"os\":{\"Caption\":\"\xFF\"}}", false, kNone, kNone},
        DecodeCase{"Overlong", "{\"os\":{\"Caption\":\"\xC0\xAF\"}}", false, kNone, kNone},
        DecodeCase{"Surrogate", "{\"os\":{\"Caption\":\"\xED\xA0\x80\"}}", false, kNone, kNone},
        DecodeCase{"CutSequence", "{\"os\":{\"Caption\":\"\xE4\xB8\"}}", false, kNone, kNone},
        DecodeCase{"OutsideAString", "{\"os\":{}}\xE4\xB8\xAD", false, kNone, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

// A default-constructed object and one decoded from "null" must act alike: lookups give null
// instead of throwing, for the empty key too.
TEST(VarnoDeviceInfo, WithoutAMapEveryKeyGivesNone) {
  const VarnoDeviceInfo empty;
  const VarnoDeviceInfo fromNull = varno_device_info::decode("null");
  for (const auto* info : {&empty, &fromNull}) {
    for (const char* key : {"", "UUID", "Caption", "Version"}) {
      EXPECT_TRUE(info->get(key).is_null()) << key;
    }
    EXPECT_EQ(info->toString(), "null");
  }
}

}  // namespace
