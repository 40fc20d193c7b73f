/*
 * Fills the processor, baseboard and operating-system records from WMI. Each query step takes the
 * same path: ConnectWmi opens a connection, firstObject runs one WQL text on it, and
 * GetWMIProperty turns each property into text, with ParseInt32 on top for the processor's numeric
 * fields. Connection and property failures are written to the caller's stream and never returned,
 * so a caller sees them only there. No state is kept between calls. The operating-system step also
 * reads a UUID from a second class.
 */
#include "wmi_queries.h"

#include <cctype>

#include "error_line.h"
#include "registry_fallback.h"
#include "wide_text.h"

namespace device_info {

namespace {

using sysinfo::EnumWbemClassObject;
using sysinfo::Failed;
using sysinfo::HResult;
using sysinfo::WbemClassObject;
using sysinfo::WbemServices;

// Only the properties named in a SELECT list come back with the object, so a field added to a
// record needs its property added here too.
constexpr std::string_view kCpuQuery =
    "SELECT Name, Caption, Manufacturer, DeviceID, ProcessorId, SerialNumber, NumberOfCores, "
    "NumberOfEnabledCore, NumberOfLogicalProcessors, CurrentClockSpeed, MaxClockSpeed, "
    "Architecture FROM Win32_Processor";
constexpr std::string_view kBaseboardQuery =
    "SELECT Name, Caption, Manufacturer, Product, SerialNumber, SKU, Version, Tag FROM "
    "Win32_BaseBoard";
constexpr std::string_view kOsQuery =
    "SELECT Caption, Name, CSName, Manufacturer, Organization, RegisteredUser, Version, "
    "InstallDate, OSArchitecture, SerialNumber FROM Win32_OperatingSystem";
constexpr std::string_view kProductQuery = "SELECT UUID FROM Win32_ComputerSystemProduct";

// Runs a query and takes its first object. A failed query writes nothing.
std::optional<WbemClassObject> firstObject(const WbemServices& services, std::string_view query) {
  std::optional<EnumWbemClassObject> enumerator;
  if (Failed(services.ExecQuery("WQL", query, enumerator)) || !enumerator) return std::nullopt;
  std::optional<WbemClassObject> object;
  // Reaching the end of the results is a success code in WMI, not a failure, so the test is for
  // kOk itself; an empty result then gives nullopt.
  if (enumerator->Next(object) != sysinfo::kOk) return std::nullopt;
  return object;
}

}  // namespace

bool ConnectWmi(const sysinfo::Machine& machine, std::optional<WbemServices>& services,
                std::ostream& errors) {
  // Drops any connection the caller passed in, so a failure in the first step cannot leave an old
  // one behind.
  services.reset();
  std::optional<sysinfo::WbemLocator> locator;
  HResult result = sysinfo::WbemLocator::Create(machine, locator);
  if (Failed(result) || !locator) {
    WriteErrorLine(errors, "CoCreateInstance failed: ", result);
    return false;
  }
  result = locator->ConnectServer("ROOT\\CIMV2", services);
  // The locator is needed only to open the connection; the later steps use services alone.
  locator.reset();
  if (Failed(result) || !services) {
    WriteErrorLine(errors, "ConnectServer failed: ", result);
    services.reset();
    return false;
  }
  // Comes before the services are handed back, because the queries run under the security set
  // here. If it fails, the open connection is dropped as well.
  result = services->SetProxyBlanket();
  if (Failed(result)) {
    WriteErrorLine(errors, "CoSetProxyBlanket failed: ", result);
    services.reset();
    return false;
  }
  return true;
}

std::string GetWMIProperty(const WbemClassObject& object, const std::string& name,
                           std::ostream& errors) {
  sysinfo::Variant value;
  const HResult result = object.Get(name, value);
  if (Failed(result)) {
    WriteErrorLine(errors, "GetWMIProperty failed for " + name + ": ", result);
    return {};
  }
  std::string text;
  // The type decides the width and sign used to read the shared integer field: the low byte 200
  // prints as -56 for I1 but as 200 for UI1. The 8-bit values promote to int in std::to_string, so
  // they print as numbers and not as characters.
  switch (value.type) {
    case sysinfo::VarType::I2:
      text = std::to_string(static_cast<std::int16_t>(value.integer));
      break;
    case sysinfo::VarType::I4:
      text = std::to_string(static_cast<std::int32_t>(value.integer));
      break;
    case sysinfo::VarType::Bstr:
      text = WideToUtf8(value.text);
      break;
    case sysinfo::VarType::I1:
      text = std::to_string(static_cast<std::int8_t>(value.integer));
      break;
    case sysinfo::VarType::UI1:
      text = std::to_string(static_cast<std::uint8_t>(value.integer));
      break;
    case sysinfo::VarType::UI2:
      text = std::to_string(static_cast<std::uint16_t>(value.integer));
      break;
    case sysinfo::VarType::UI4:
      text = std::to_string(static_cast<std::uint32_t>(value.integer));
      break;
    default:
      break;
  }
  // Cleared only after the switch, since the Bstr case still reads value.text; the returned text
  // is a separate string.
  sysinfo::VariantClear(value);
  return text;
}

std::int32_t ParseInt32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // At most one sign is consumed, so "-12 MHz" gives -12 while "--12" has no digit after its sign
  // and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t magnitude = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Checked after each digit, which keeps the 64-bit magnitude from overflowing on long input.
    // The limit is one above the positive maximum so that "-2147483648" still passes.
    if (magnitude > 2147483648ll) return 0;  // beyond either end of the range
  }
  if (!digits) return 0;
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Catches the one magnitude the loop lets through that fits only when negative: "2147483648"
  // gives 0.
  if (value > 2147483647ll) return 0;
  return static_cast<std::int32_t>(value);
}

void QueryCpuInfo(const sysinfo::Machine& machine, CpuInfo& cpu, std::ostream& errors) {
  std::optional<WbemServices> services;
  if (!ConnectWmi(machine, services, errors)) return;
  const auto object = firstObject(*services, kCpuQuery);
  if (!object) return;
  const auto text = [&](const char* name) { return GetWMIProperty(*object, name, errors); };
  // Goes through the text form, so a property that is missing or has no text form ends as 0, and
  // so does an unsigned value above 2147483647.
  const auto integer = [&](const char* name) { return ParseInt32(text(name)); };
  cpu.Name = text("Name");
  cpu.Caption = text("Caption");
  cpu.Manufacturer = text("Manufacturer");
  cpu.DeviceID = text("DeviceID");
  cpu.ProcessorId = text("ProcessorId");
  cpu.SerialNumber = text("SerialNumber");
  cpu.NumberOfCores = integer("NumberOfCores");
  cpu.NumberOfEnabledCore = integer("NumberOfEnabledCore");
  cpu.NumberOfLogicalProcessors = integer("NumberOfLogicalProcessors");
  cpu.CurrentClockSpeed = integer("CurrentClockSpeed");
  cpu.MaxClockSpeed = integer("MaxClockSpeed");
  cpu.Architecture = integer("Architecture");
}

void QueryBaseboardInfo(const sysinfo::Machine& machine, BaseboardInfo& board,
                        std::ostream& errors) {
  std::optional<WbemServices> services;
  if (!ConnectWmi(machine, services, errors)) return;
  const auto object = firstObject(*services, kBaseboardQuery);
  if (!object) return;
  const auto text = [&](const char* name) { return GetWMIProperty(*object, name, errors); };
  board.Name = text("Name");
  board.Caption = text("Caption");
  board.Manufacturer = text("Manufacturer");
  board.Product = text("Product");
  board.SerialNumber = text("SerialNumber");
  board.SKU = text("SKU");
  board.Version = text("Version");
  board.Tag = text("Tag");
}

void QueryOsInfo(const sysinfo::Machine& machine, OsInfo& os, std::ostream& errors) {
  // Tells whether the operating-system object was read, not whether each of its properties was;
  // single empty properties do not lead to the registry.
  bool complete = false;
  std::optional<WbemServices> services;
  if (ConnectWmi(machine, services, errors)) {
    if (const auto object = firstObject(*services, kOsQuery)) {
      const auto text = [&](const char* name) { return GetWMIProperty(*object, name, errors); };
      os.Caption = text("Caption");
      os.Version = text("Version");
      os.InstallDate = text("InstallDate");
      os.OSArchitecture = text("OSArchitecture");
      os.SerialNumber = text("SerialNumber");
      os.RegisteredUser = text("RegisteredUser");
      os.CSName = text("CSName");
      os.Manufacturer = text("Manufacturer");
      os.Organization = text("Organization");
      complete = true;
    }
    // Asked on the same connection whatever the first query gave.
    if (const auto product = firstObject(*services, kProductQuery)) {
      os.UUID = GetWMIProperty(*product, "UUID", errors);
    }
    services.reset();
  }
  // Runs after the UUID query, so the record passed on may already hold a UUID.
  if (!complete) QueryOsInfoFromRegistry(machine, os);
}

}  // namespace device_info
