#pragma once

#include <ostream>
#include <string>

#include "sysinfo/machine.h"

namespace device_info {

// Gathers the processor, baseboard and operating-system facts of `machine`, in that order, and
// writes them as the JSON text. Error lines of failed steps go to `errors`.
std::string CollectSystemInfoJson(const sysinfo::Machine& machine, std::ostream& errors);

}  // namespace device_info
