#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sysinfo {

// The first processor's block of /proc/cpuinfo: its "key : value" lines in file order, keys
// and values trimmed of blanks.
struct CpuInfoBlock {
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of the first line with this key, or none.
  std::optional<std::string_view> find(std::string_view key) const;
  bool empty() const { return fields.empty(); }
};

// Reads the first block of "key : value" lines (blocks are separated by blank lines). Lines
// without a colon are skipped; any bytes are accepted.
CpuInfoBlock ParseCpuInfo(std::string_view text);

}  // namespace sysinfo
