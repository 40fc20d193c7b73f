#pragma once

#include <cstdint>
#include <string>

namespace device_info {

// The facts of one query step each. Texts are UTF-8 and start empty; integers start at 0.

struct CpuInfo {
  std::string Name, Caption, Manufacturer, DeviceID, ProcessorId, SerialNumber;
  std::int32_t NumberOfCores = 0, NumberOfEnabledCore = 0, NumberOfLogicalProcessors = 0,
               CurrentClockSpeed = 0, MaxClockSpeed = 0, Architecture = 0;
};

struct BaseboardInfo {
  std::string Name, Caption, Manufacturer, Product, SerialNumber, SKU, Version, Tag;
};

struct OsInfo {
  std::string Caption, Version, InstallDate, OSArchitecture, SerialNumber, RegisteredUser, CSName,
      Manufacturer, Organization, UUID;
};

}  // namespace device_info
