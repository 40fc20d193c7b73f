#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "sysinfo/machine.h"
#include "sysinfo/wbem.h"
#include "system_info_records.h"

namespace device_info {

// Connects to the query service's namespace ROOT\CIMV2 in three steps (locator, connection,
// call security). A failed step writes its error line and leaves `services` empty.
bool ConnectWmi(const sysinfo::Machine& machine, std::optional<sysinfo::WbemServices>& services,
                std::ostream& errors);

// A property of an object as text, by its value type; empty text for types without a text
// form (Null, Bool, floating point, dates, 64-bit integers, arrays). A failed read writes
// its error line and gives empty text.
std::string GetWMIProperty(const sysinfo::WbemClassObject& object, const std::string& name,
                           std::ostream& errors);

// Base-10 integer of a property's text: leading white space and a sign allowed, reading stops
// at the first non-digit; no digits or a value outside the signed 32-bit range give 0.
std::int32_t ParseInt32(std::string_view text);

// The three query steps. Each connects anew and reads the first object of its query; the
// records keep their starting values for whatever cannot be read. QueryOsInfo falls back to
// the registry when there is no connection or the operating-system query reads no object.
void QueryCpuInfo(const sysinfo::Machine& machine, CpuInfo& cpu, std::ostream& errors);
void QueryBaseboardInfo(const sysinfo::Machine& machine, BaseboardInfo& board,
                        std::ostream& errors);
void QueryOsInfo(const sysinfo::Machine& machine, OsInfo& os, std::ostream& errors);

}  // namespace device_info
