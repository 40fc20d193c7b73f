#pragma once

#include <string>

#include "system_info_records.h"

namespace device_info {

// The one JSON object {"cpu":{...},"baseboard":{...},"os":{...}} with the members in their
// fixed order and no white space. Texts escape only '"', '\' and U+0000 to U+001F; every other
// character is written as its UTF-8 bytes.
std::string WriteSystemInfoJson(const CpuInfo& cpu, const BaseboardInfo& board, const OsInfo& os);

}  // namespace device_info
