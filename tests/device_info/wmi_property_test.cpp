// Reading single properties: the value-type table, the integer rule, the error lines and the
// text conversions they rely on.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "error_line.h"
#include "sysinfo/wbem.h"
#include "system_info_json.h"
#include "wide_text.h"
#include "wmi_queries.h"

namespace {

using device_info::GetWMIProperty;
using device_info::ParseInt32;
using sysinfo::Variant;
using sysinfo::VarType;

// A stored value and the text it must read as. `name` ends up in the test's name, so it must be
// unique and hold only characters googletest allows there.
struct PropertyCase {
  const char* name;
  Variant value;
  std::string text;
};

// Names the case in test output.
void PrintTo(const PropertyCase& c, std::ostream* out) { *out << c.name; }

class PropertyText : public testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyText, FollowsTheValueTypeTable) {
  sysinfo::WbemClassObject object;
  object.Put("Value", GetParam().value);
  std::ostringstream errors;
  EXPECT_EQ(GetWMIProperty(object, "Value", errors), GetParam().text);
  // Holds for the rows with empty text too: a type that has no text form is not a failed read and
  // writes no line.
  EXPECT_EQ(errors.str(), "");
}

// Builds the floating-point rows. R4, R8 and Date share the `real` field, so only the type tag
// tells them apart.
Variant real(VarType type, double value) {
  Variant v = Variant::Typed(type);
  v.real = value;
  return v;
}

// Integers of up to 32 bits become decimal text and strings become UTF-8; the other types here
// give empty text, even a whole number such as the R8 value 2904.0. The rows sit at the range
// ends: I1 must print as the number -128 and not as a character, and UI4 must stay 4294967295 and
// not turn into -1.
INSTANTIATE_TEST_SUITE_P(
    Types, PropertyText,
    testing::Values(PropertyCase{"I2", Variant::Integer(VarType::I2, -32768), "-32768"},
                    PropertyCase{"I4", Variant::Integer(VarType::I4, -2147483648ll), "-2147483648"},
                    PropertyCase{"I4Positive", Variant::Integer(VarType::I4, 3600), "3600"},
                    PropertyCase{"I1", Variant::Integer(VarType::I1, -128), "-128"},
                    PropertyCase{"UI1", Variant::Integer(VarType::UI1, 255), "255"},
                    PropertyCase{"UI2", Variant::Integer(VarType::UI2, 65535), "65535"},
                    PropertyCase{"UI4", Variant::Integer(VarType::UI4, 4294967295ll), "4294967295"},
                    PropertyCase{"Bstr", Variant::Bstr(u"Intel\u00AE \U0001F600 \u4E2D"),
                                 "Intel\u00AE \U0001F600 \u4E2D"},
                    PropertyCase{"EmptyBstr", Variant::Bstr(u""), ""},
                    PropertyCase{"BoolTrue", Variant::Bool(true), ""},
                    PropertyCase{"BoolFalse", Variant::Bool(false), ""},
                    PropertyCase{"Null", Variant::Null(), ""}, PropertyCase{"Empty", Variant{}, ""},
                    PropertyCase{"I8", Variant::Integer(VarType::I8, 42), ""},
                    PropertyCase{"UI8", Variant::Integer(VarType::UI8, 42), ""},
                    PropertyCase{"R4", real(VarType::R4, 2.5), ""},
                    PropertyCase{"R8", real(VarType::R8, 2904.0), ""},
                    PropertyCase{"Date", real(VarType::Date, 45000.5), ""},
                    PropertyCase{"Array", Variant::Typed(VarType::Array), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameterized suite runs as Types/PropertyText, so plain tests can use the bare name beside
// it. Here true gives empty text, which ParseInt32 reads as 0, so a boolean is never taken for a
// count of one.
TEST(PropertyText, ABooleanIntegerPropertyReadsAsZero) {
  sysinfo::WbemClassObject object;
  object.Put("NumberOfCores", Variant::Bool(true));
  std::ostringstream errors;
  EXPECT_EQ(ParseInt32(GetWMIProperty(object, "NumberOfCores", errors)), 0);
}

TEST(PropertyText, AFailedReadWritesItsLineAndGivesEmptyText) {
  sysinfo::WbemClassObject object;
  // Two ways to fail: a property stored with an error code reports that code, and one that was
  // never put reports its own, 80041002. Both lines go to the same stream in call order.
  object.PutFailure("SerialNumber", sysinfo::kAccessDenied);
  std::ostringstream errors;
  EXPECT_EQ(GetWMIProperty(object, "SerialNumber", errors), "");
  EXPECT_EQ(GetWMIProperty(object, "Absent", errors), "");
  EXPECT_EQ(errors.str(),
            "GetWMIProperty failed for SerialNumber: 80070005\n"
            "GetWMIProperty failed for Absent: 80041002\n");
}

TEST(ErrorLine, CodeIsLowerCaseHexWithoutPrefixOrLeadingZeros) {
  std::ostringstream errors;
  device_info::WriteErrorLine(errors, "CoCreateInstance failed: ", 0x800401F0);
  device_info::WriteErrorLine(errors, "ConnectServer failed: ", 0x1A);
  // Zero still prints one digit, so dropping leading zeros must not leave the code empty.
  device_info::WriteErrorLine(errors, "CoSetProxyBlanket failed: ", 0);
  EXPECT_EQ(errors.str(),
            "CoCreateInstance failed: 800401f0\nConnectServer failed: 1a\n"
            "CoSetProxyBlanket failed: 0\n");
}

// A text and the number it must give. The texts are no valid test names, so the suite below has no
// name generator and googletest numbers the cases.
struct IntegerCase {
  const char* text;
  std::int32_t value;
};

// Names the case in test output.
void PrintTo(const IntegerCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class IntegerRule : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerRule, ReadsTheLeadingDecimal) {
  EXPECT_EQ(ParseInt32(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The rule: skip leading whitespace, take at most one sign, then read digits up to the first other
// character, so "3.9" gives 3. The digits must follow the sign directly, which makes "- 5" and
// "--5" 0. A value outside 32 bits gives 0 and is not clamped: 2147483647 is kept, 2147483648 is
// not.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerRule,
    testing::Values(IntegerCase{"8", 8}, IntegerCase{"  \t\n 42", 42}, IntegerCase{"+7", 7},
                    IntegerCase{"-15", -15}, IntegerCase{"0012", 12}, IntegerCase{"12abc", 12},
                    IntegerCase{"3.9", 3}, IntegerCase{"2904 MHz", 2904}, IntegerCase{"", 0},
                    IntegerCase{"   ", 0}, IntegerCase{"abc", 0}, IntegerCase{"-", 0},
                    IntegerCase{"+", 0}, IntegerCase{"- 5", 0}, IntegerCase{"--5", 0},
                    IntegerCase{"x12", 0}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                    IntegerCase{"2147483648", 0}, IntegerCase{"-2147483649", 0},
                    IntegerCase{"4294967295", 0},
                    IntegerCase{"99999999999999999999999999999999", 0}));

TEST(WideToUtf8, PairsBecomeFourBytesAndLoneSurrogatesBecomeReplacements) {
  using device_info::WideToUtf8;
  EXPECT_EQ(WideToUtf8(u""), "");
  // One character of each UTF-8 length: 1, 2, 3 and 4 bytes, 10 in all.
  EXPECT_EQ(WideToUtf8(u"a\u00E9\u4E2D\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // The string is built from single units because a literal can't name a lone surrogate. The
  // expected text is split in two since "\xBDb" would be read as one hex escape. The 'b' after the
  // surrogate must survive.
  EXPECT_EQ(WideToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(WideToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
  // A zero unit is kept as a character. The explicit length 2 is needed because a std::string made
  // from the bare literal would end at the zero.
  EXPECT_EQ(WideToUtf8(std::u16string{u'x', char16_t(0)}), std::string("x\0", 2));
}

TEST(SystemInfoJsonLayout, EscapesOnlyQuotesBackslashesAndControls) {
  device_info::CpuInfo cpu;
  device_info::BaseboardInfo board;
  device_info::OsInfo os;
  std::string controls;
  // Holds the 32 characters 0x00 to 0x1F, including the zero that would end a C string.
  for (char c = 0; c < 0x20; ++c) controls.push_back(c);
  os.Caption = controls;
  // Slash, 0x7F and the two bytes of é must pass through unescaped; only the quote and the
  // backslash gain a backslash.
  os.Version = "\"\\/\x7F\xC3\xA9";
  cpu.NumberOfCores = -3;
  const std::string json = device_info::WriteSystemInfoJson(cpu, board, os);
  EXPECT_NE(json.find(R"("Caption":"\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n)"
                      R"(\u000b\f\r\u000e\u000f\u0010\u0011\u0012\u0013\u0014\u0015\u0016)"
                      R"(\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"Version\":\"\\\"\\\\/\x7F\xC3\xA9\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"NumberOfCores\":-3,"), std::string::npos);
  // The test's values hold no space, and their tabs and line ends must be escaped, so a blank
  // found here would come from the layout or from a missed escape.
  EXPECT_EQ(json.find_first_of(" \t\r\n"), std::string::npos);
  // Parsing back shows that the escapes stand for the same characters, not merely that the text
  // looks as expected.
  const auto parsed = nlohmann::ordered_json::parse(json);
  EXPECT_EQ(parsed["os"]["Caption"], controls);
  EXPECT_EQ(parsed["os"]["Version"], "\"\\/\x7F\xC3\xA9");
}

}  // namespace
