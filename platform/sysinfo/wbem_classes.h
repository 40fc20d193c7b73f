#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "machine.h"
#include "wbem.h"

namespace sysinfo {

// A class the query service answers: its property names and the reading of its first object
// (none when the machine has no such object).
struct WbemClass {
  std::string_view name;
  std::vector<std::string_view> properties;
  std::optional<WbemClassObject> (*firstObject)(const Machine& machine);
};

// The class of that name (any case), or null.
const WbemClass* FindWbemClass(std::string_view name);

}  // namespace sysinfo
