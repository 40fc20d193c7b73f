#pragma once

#include <string>
#include <string_view>

#include "sysinfo/machine.h"
#include "sysinfo/registry.h"
#include "system_info_records.h"

namespace device_info {

// A String value read into a buffer of 256 UTF-16 units, as UTF-8 up to its first null unit.
// Empty text when the key or value is missing, of another type or does not fit.
std::string ReadRegistryString(const sysinfo::Machine& machine, sysinfo::RegistryRoot root,
                               std::string_view subkey, std::string_view name);

// Sets every member of `os` from the registry and the system, with the fixed texts "x64",
// "Microsoft Corporation" and "QXB"; its UUID replaces one the query service may have given.
void QueryOsInfoFromRegistry(const sysinfo::Machine& machine, OsInfo& os);

}  // namespace device_info
