// The ten client headers of every request, byte for byte.
#include <gtest/gtest.h>

#include "commons/network/http/client_headers.h"

namespace {

// The caption has non-ASCII characters, so deviceName carries the Base64 of its UTF-8 bytes.
TEST(ClientHeaders, TenHeadersInOrderWithTheEncodedNameAndCheckValue) {
  ClientIdentity identity{"tok", "windows", "pc", "4C4C4544-0042", "Windows 10 专业版", "10.0.19045"};
  // The comparison covers order as well as content. Request-Date is the second argument written in
  // decimal, while clientType and versionCode do not come from the identity.
  const HttpHeaders expected{
      {"Authorization", "tok"},
      {"clientType", "5"},
      {"platform", "windows"},
      {"channel", "pc"},
      {"devicesId", "4C4C4544-0042"},
      {"deviceName", "V2luZG93cyAxMCDkuJPkuJrniYg="},
      {"systemVersion", "10.0.19045"},
      {"Request-Date", "1700000000000"},
      {"versionCode", "52401"},
      // MD5 over the raw caption, not its Base64 form.
      {"randomStr", "22945d2b940203b842d3c6ed8654c7c1"},
  };
  EXPECT_EQ(buildClientHeaders(identity, 1'700'000'000'000), expected);
}

// An ASCII caption skips the Base64 step, and an empty token still sends its Authorization header.
TEST(ClientHeaders, AsciiCaptionGoesUnchangedAndNoSessionSendsAnEmptyToken) {
  const HttpHeaders headers =
      buildClientHeaders(ClientIdentity{"", "windows", "pc", "4C4C4544-0042", "Ubuntu", ""},
                         1'700'000'000'000);
  // Positions 0, 5 and 9 are Authorization, deviceName and randomStr, so these checks depend on
  // the header order fixed above.
  EXPECT_EQ(headers[0], (std::pair<QString, QString>{"Authorization", ""}));
  EXPECT_EQ(headers[5].second, "Ubuntu");
  EXPECT_EQ(headers[9].second, "63dcf1b5b21e25a3606523b60fd80ed5");
  EXPECT_EQ(buildClientHeaders(ClientIdentity{}, 0)[5].second, "");
}

}  // namespace
