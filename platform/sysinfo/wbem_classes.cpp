// The classes the query service answers, and the Linux facts behind each (files relative to
// the machine's root folder, see machine.h).
//
// Win32_Processor: one object, the first processor of proc/cpuinfo; no object when that file
// cannot be read or holds no "key : value" line.
//   Name                       "model name"
//   Caption                    "<Intel64|AMD64|x86> Family <cpu family> Model <model> Stepping
//                              <stepping>" (AMD64 for AuthenticAMD and HygonGenuine)
//   Manufacturer               "vendor_id"
//   DeviceID                   "CPU" + "processor"
//   ProcessorId, SerialNumber  Null (not published by Linux)
//   NumberOfCores              "cpu cores"; NumberOfEnabledCore the same
//   NumberOfLogicalProcessors  "siblings"
//   CurrentClockSpeed          "cpu MHz", rounded
//   MaxClockSpeed              sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq / 1000
//   Architecture               9 when "flags" has "lm" (x86-64), 12 when "CPU architecture"
//                              is 8 (ARM64)
// Win32_BaseBoard: one object when the folder sys/class/dmi/id exists, none otherwise.
//   Name, Caption, Tag         "Base Board"
//   Manufacturer               board_vendor
//   Product                    board_name
//   SerialNumber               board_serial (readable by root only on most systems)
//   Version                    board_version
//   SKU                        Null (not published by Linux)
// Win32_OperatingSystem: one object when the kernel's release can be read
// (proc/sys/kernel/osrelease; missing when /proc is not mounted).
//   Caption                    PRETTY_NAME of etc/os-release, else usr/lib/os-release
//                              ("Linux" when the file does not set it, as os-release defines)
//   Manufacturer               NAME ("Linux" when unset)
//   Version                    the kernel release, as `uname -r` gives it
//   InstallDate                modification time of etc/machine-id in UTC, written as
//                              "yyyyMMddHHmmss.000000+000"
//   OSArchitecture             "64-bit"
//   CSName                     the host name cut to 15 characters
//   RegisteredUser             the effective user's name
//   Name, SerialNumber, Organization  Null (no Linux counterpart)
// Win32_ComputerSystemProduct: always one object.
//   UUID                       this application's id of the machine (Machine::machineUuid),
//                              never the raw etc/machine-id
//
// When a step fails:
//   no connection       the root folder cannot be opened: ConnectServer fails with the
//                       error's code (80070002 missing, 80070003 not a folder, 80070005
//                       refused, 80004005 otherwise; see CodeFromErrno); creating the locator
//                       and setting the proxy blanket never fail.
//   no object           as listed per class above: Next answers kFalse.
//   a property fails    its file exists but cannot be read: Get answers the error's code (for
//                       instance 80070005 for board_serial read by a normal user). A file that
//                       does not exist, or text not of the expected form (a number, a
//                       32-digit machine id), gives Null instead.
#include "wbem_classes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "account_names.h"
#include "utf16.h"
#include "wql_query.h"

namespace sysinfo {

namespace {

constexpr std::string_view kBaseBoard = "Base Board";

std::optional<std::int64_t> decimal(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

void putText(WbemClassObject& object, const char* name, std::optional<std::string_view> text) {
  object.Put(name, text ? Variant::Bstr(Utf8ToUtf16(*text)) : Variant::Null());
}

template <typename T>
void putFailureOrNull(WbemClassObject& object, const char* name, const Fact<T>& fact) {
  if (fact.state == Fact<T>::State::Failed) {
    object.PutFailure(name, fact.code);
  } else {
    object.Put(name, Variant::Null());
  }
}

void putText(WbemClassObject& object, const char* name, const Fact<std::string>& fact) {
  if (fact.present()) {
    putText(object, name, std::string_view(fact.value));
  } else {
    putFailureOrNull(object, name, fact);
  }
}

// Unsigned 16- and 32-bit properties travel as I4, so values from 2^31 on read negative.
void putUnsigned(WbemClassObject& object, const char* name, std::optional<std::int64_t> value) {
  if (value && *value >= 0 && *value <= 0xFFFFFFFFll) {
    const auto bits = static_cast<std::uint32_t>(*value);
    object.Put(name, Variant::Integer(VarType::I4, static_cast<std::int32_t>(bits)));
  } else {
    object.Put(name, Variant::Null());
  }
}

bool hasFlag(std::optional<std::string_view> flags, std::string_view flag) {
  if (!flags) return false;
  std::string_view rest = *flags;
  while (!rest.empty()) {
    const auto blank = rest.find_first_of(" \t");
    if (rest.substr(0, blank) == flag) return true;
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return false;
}

std::optional<std::int64_t> architecture(const CpuInfoBlock& cpu) {
  if (hasFlag(cpu.find("flags"), "lm")) return 9;
  if (decimal(cpu.find("CPU architecture")) == 8) return 12;
  return std::nullopt;
}

std::optional<std::string> processorCaption(const CpuInfoBlock& cpu) {
  const auto vendor = cpu.find("vendor_id");
  const auto family = decimal(cpu.find("cpu family"));
  const auto model = decimal(cpu.find("model"));
  const auto stepping = decimal(cpu.find("stepping"));
  if (!vendor || !family || !model || !stepping) return std::nullopt;
  std::string prefix = "x86";
  if (architecture(cpu) == 9) {
    prefix = (*vendor == "AuthenticAMD" || *vendor == "HygonGenuine") ? "AMD64" : "Intel64";
  }
  return prefix + " Family " + std::to_string(*family) + " Model " + std::to_string(*model) +
         " Stepping " + std::to_string(*stepping);
}

std::optional<std::int64_t> clockMhz(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  double mhz = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), mhz);
  if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(mhz) ||
      mhz < 0 || mhz > 4e9) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::llround(mhz));
}

std::optional<WbemClassObject> processor(const Machine& machine) {
  const auto info = machine.cpuInfo();
  if (!info.present() || info.value.empty()) return std::nullopt;
  const CpuInfoBlock& cpu = info.value;
  WbemClassObject object;
  putText(object, "Name", cpu.find("model name"));
  const auto caption = processorCaption(cpu);
  putText(object, "Caption", caption ? std::optional<std::string_view>(*caption) : std::nullopt);
  putText(object, "Manufacturer", cpu.find("vendor_id"));
  const auto number = decimal(cpu.find("processor"));
  const std::string deviceId = number ? "CPU" + std::to_string(*number) : std::string();
  putText(object, "DeviceID", number ? std::optional<std::string_view>(deviceId) : std::nullopt);
  object.Put("ProcessorId", Variant::Null());
  object.Put("SerialNumber", Variant::Null());
  const auto cores = decimal(cpu.find("cpu cores"));
  putUnsigned(object, "NumberOfCores", cores);
  putUnsigned(object, "NumberOfEnabledCore", cores);
  putUnsigned(object, "NumberOfLogicalProcessors", decimal(cpu.find("siblings")));
  putUnsigned(object, "CurrentClockSpeed", clockMhz(cpu.find("cpu MHz")));
  const auto maxClock = machine.cpuMaxClockMhz();
  if (maxClock.present()) {
    putUnsigned(object, "MaxClockSpeed", maxClock.value);
  } else {
    putFailureOrNull(object, "MaxClockSpeed", maxClock);
  }
  putUnsigned(object, "Architecture", architecture(cpu));
  return object;
}

std::optional<WbemClassObject> baseBoard(const Machine& machine) {
  if (!machine.hasDmi()) return std::nullopt;
  WbemClassObject object;
  putText(object, "Name", kBaseBoard);
  putText(object, "Caption", kBaseBoard);
  putText(object, "Manufacturer", machine.dmi("board_vendor"));
  putText(object, "Product", machine.dmi("board_name"));
  putText(object, "SerialNumber", machine.dmi("board_serial"));
  object.Put("SKU", Variant::Null());
  putText(object, "Version", machine.dmi("board_version"));
  putText(object, "Tag", kBaseBoard);
  return object;
}

std::optional<std::string> wmiDateTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (::gmtime_r(&time, &utc) == nullptr) return std::nullopt;
  const int year = utc.tm_year + 1900;
  if (year < 0 || year > 9999) return std::nullopt;
  std::array<char, 32> text{};
  const int length =
      std::snprintf(text.data(), text.size(), "%04d%02d%02d%02d%02d%02d.000000+000", year,
                    utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(length));
}

std::optional<WbemClassObject> operatingSystem(const Machine& machine) {
  // The kernel is the operating system: without its release there is no object.
  const auto kernel = machine.kernelRelease();
  if (!kernel.present()) return std::nullopt;
  const auto release = machine.osRelease();
  WbemClassObject object;
  const auto putRelease = [&](const char* name, std::string_view key) {
    if (!release.present()) return putFailureOrNull(object, name, release);
    putText(object, name, OsReleaseValue(release.value, key));
  };
  putRelease("Caption", "PRETTY_NAME");
  object.Put("Name", Variant::Null());
  const auto host = machine.hostName();
  if (host.present()) {
    object.Put("CSName", Variant::Bstr(ComputerNameFromHost(host.value)));
  } else {
    putFailureOrNull(object, "CSName", host);
  }
  putRelease("Manufacturer", "NAME");
  object.Put("Organization", Variant::Null());
  putText(object, "RegisteredUser", machine.userName());
  putText(object, "Version", std::string_view(kernel.value));
  const auto installed = machine.installTime();
  if (installed.present()) {
    const auto date = wmiDateTime(installed.value);
    putText(object, "InstallDate", date ? std::optional<std::string_view>(*date) : std::nullopt);
  } else {
    putFailureOrNull(object, "InstallDate", installed);
  }
  putText(object, "OSArchitecture", std::string_view("64-bit"));
  object.Put("SerialNumber", Variant::Null());
  return object;
}

std::optional<WbemClassObject> computerSystemProduct(const Machine& machine) {
  WbemClassObject object;
  putText(object, "UUID", machine.machineUuid());
  return object;
}

const std::array<WbemClass, 4>& classes() {
  static const std::array<WbemClass, 4> all{{
      {"Win32_Processor",
       {"Name", "Caption", "Manufacturer", "DeviceID", "ProcessorId", "SerialNumber",
        "NumberOfCores", "NumberOfEnabledCore", "NumberOfLogicalProcessors", "CurrentClockSpeed",
        "MaxClockSpeed", "Architecture"},
       &processor},
      {"Win32_BaseBoard",
       {"Name", "Caption", "Manufacturer", "Product", "SerialNumber", "SKU", "Version", "Tag"},
       &baseBoard},
      {"Win32_OperatingSystem",
       {"Caption", "Name", "CSName", "Manufacturer", "Organization", "RegisteredUser", "Version",
        "InstallDate", "OSArchitecture", "SerialNumber"},
       &operatingSystem},
      {"Win32_ComputerSystemProduct", {"UUID"}, &computerSystemProduct},
  }};
  return all;
}

}  // namespace

const WbemClass* FindWbemClass(std::string_view name) {
  for (const auto& wbemClass : classes()) {
    if (SameName(wbemClass.name, name)) return &wbemClass;
  }
  return nullptr;
}

}  // namespace sysinfo
