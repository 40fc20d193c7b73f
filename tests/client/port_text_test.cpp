/*
 * Checks portFromText against a table of texts: the leading decimal digits give the port, while a
 * null text, one without leading digits or a value above 65535 gives 0.
 */
#include <gtest/gtest.h>

#include "port_text.h"

namespace lumo_client {
namespace {

TEST(PortTextTest, LeadingDigitsMakeThePortAndAnythingElseZero) {
  struct Case {
    const char* text;
    std::uint16_t port;
  };
  for (const Case& c : {Case{"8080", 8080}, Case{"8080abc", 8080}, Case{"65535", 65535},
                        Case{"007", 7}, Case{"abc", 0}, Case{"", 0}, Case{" 80", 0}, Case{"-80", 0},
                        Case{"65536", 0}, Case{"99999999999999999999", 0}, Case{nullptr, 0}}) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(portFromText(c.text), c.port);
  }
}

}  // namespace
}  // namespace lumo_client
