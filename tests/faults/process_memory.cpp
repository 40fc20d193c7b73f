/*
 * Finds the field's line and converts its kB figure.
 */
#include "process_memory.h"

#include <cstring>
#include <fstream>
#include <string>

namespace fault_test {

std::int64_t processMemory(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::size_t length = std::strlen(field);
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      // stoll skips the leading blanks and stops before the unit: "VmRSS:  12 kB" gives 12288.
      return std::stoll(line.substr(length + 1)) * 1024;
    }
  }
  return -1;
}

}  // namespace fault_test
