#include "cpuinfo_parser.h"

#include <algorithm>

namespace sysinfo {

namespace {

std::string_view trimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string_view> CpuInfoBlock::find(std::string_view key) const {
  for (const auto& [name, value] : fields) {
    if (name == key) return std::string_view(value);
  }
  return std::nullopt;
}

CpuInfoBlock ParseCpuInfo(std::string_view text) {
  CpuInfoBlock block;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (trimBlanks(line).empty()) {
      if (!block.empty()) break;  // the first block is complete
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto key = trimBlanks(line.substr(0, colon));
    if (key.empty()) continue;
    block.fields.emplace_back(std::string(key), std::string(trimBlanks(line.substr(colon + 1))));
  }
  return block;
}

}  // namespace sysinfo
