/*
 * Writes one diagnostic line; the code is formatted as unsigned, so -1 appears as ffffffff.
 */
#include "error_line.h"

#include <cstdio>

namespace device_info {

void WriteErrorLine(std::ostream& errors, std::string_view text, sysinfo::HResult code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  errors << text << hex << '\n';
  errors.flush();
}

}  // namespace device_info
