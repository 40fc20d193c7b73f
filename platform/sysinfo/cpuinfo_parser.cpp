/*
 * Collects the first processor's fields into a list in file order, which the lookup searches from
 * the front, so the first of several equal keys wins.
 */
#include "cpuinfo_parser.h"

#include "text_lines.h"

namespace sysinfo {

namespace {}  // namespace

std::optional<std::string_view> CpuInfoBlock::find(std::string_view key) const {
  for (const auto& [name, value] : fields) {
    if (name == key) return std::string_view(value);
  }
  return std::nullopt;
}

CpuInfoBlock ParseCpuInfo(std::string_view text) {
  CpuInfoBlock block;
  ForEachLine(text, [&](std::string_view line) {
    // Blank lines ahead of the first field are passed over, because the block is still empty then.
    if (TrimBlanks(line).empty()) return block.empty();  // a blank line ends the first block
    // Only the first colon splits, so "a : b:c" gives the value "b:c".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const auto key = TrimBlanks(line.substr(0, colon));
    if (!key.empty()) {
      block.fields.emplace_back(std::string(key), std::string(TrimBlanks(line.substr(colon + 1))));
    }
    return true;
  });
  return block;
}

}  // namespace sysinfo
