#pragma once

#include <array>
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
  // The fixed id of this application that the machine id is hashed with (see machineUuid).
  static constexpr std::array<std::uint8_t, 16> kApplicationId = {
      0x68, 0x03, 0x75, 0xbb, 0x3e, 0xdf, 0x42, 0x50,
      0xaa, 0x4d, 0xb7, 0xa3, 0x40, 0x54, 0x58, 0x14};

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

  // An id of this machine for this application, as an upper-case 8-4-4-4-12 UUID: the
  // machine id (etc/machine-id, 32 hexadecimal digits, as 16 bytes) is the key of an
  // HMAC-SHA256 over kApplicationId, whose first 16 bytes get the version 4 and variant bits,
  // as systemd's application-specific machine ids do. Stable per machine, and the raw machine
  // id, which machine-id(5) asks to keep off the network, cannot be recovered from it. Absent
  // when the file does not hold 32 hexadecimal digits.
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
