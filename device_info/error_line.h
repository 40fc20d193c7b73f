#pragma once

#include <ostream>
#include <string_view>

#include "sysinfo/result_codes.h"

namespace device_info {

// Writes `text`, the code in lower-case hexadecimal without prefix or leading zeros, and a
// line break, then flushes, so the line is out even if the process ends right after.
void WriteErrorLine(std::ostream& errors, std::string_view text, sysinfo::HResult code);

}  // namespace device_info
