#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "cpuinfo_parser.h"
#include "fact.h"
#include "os_release_parser.h"
#include "result_codes.h"

namespace sysinfo {

// The machine whose facts the query service and the registry reader answer from: the running
// system (root "/") or a fixture tree laid out like one. Every fact is read anew on each call,
// from these files under the root:
//   proc/cpuinfo                                      processor facts (first processor)
//   sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq  maximum clock in kHz
//   sys/class/dmi/id/board_*                          baseboard facts
//   etc/os-release (else usr/lib/os-release)          operating system name
//   proc/sys/kernel/osrelease                         kernel release, as `uname -r` gives it
//   proc/sys/kernel/hostname                          host name, as `uname -n` gives it
//   proc/self/status (Uid:) and etc/passwd            the effective user's name; on the
//                                                     running system a uid missing from
//                                                     etc/passwd is asked of the system's user
//                                                     database (NSS)
//   etc/machine-id                                    machine id and its modification time
class Machine {
 public:
  explicit Machine(std::filesystem::path root = "/");

  const std::filesystem::path& root() const { return _root; }

  // kOk when the root folder can be opened, otherwise the code of the failure.
  HResult probe() const;

  Fact<CpuInfoBlock> cpuInfo() const;
  // Maximum clock of the first processor in MHz.
  Fact<std::int64_t> cpuMaxClockMhz() const;

  // Whether the machine publishes DMI facts at all (the folder sys/class/dmi/id exists).
  bool hasDmi() const;
  // One DMI fact, "board_name" for instance, trimmed.
  Fact<std::string> dmi(const std::string& name) const;

  Fact<OsRelease> osRelease() const;
  Fact<std::string> kernelRelease() const;
  Fact<std::string> hostName() const;
  Fact<std::string> userName() const;

  // /etc/machine-id as an upper-case 8-4-4-4-12 UUID; absent when the file does not hold
  // 32 hexadecimal digits.
  Fact<std::string> machineUuid() const;
  // Modification time of /etc/machine-id in seconds since 1970-01-01 UTC: when the system was
  // installed.
  Fact<std::int64_t> installTime() const;

 private:
  Fact<std::string> readLine(const char* relative) const;
  bool isRunningSystem() const;

  std::filesystem::path _root;
};

}  // namespace sysinfo
