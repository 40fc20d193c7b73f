#pragma once

#include <cstdint>

namespace fault_test {

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1 when
// it cannot be read.
std::int64_t processMemory(const char* field);

}  // namespace fault_test
