#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "sysinfo/machine.h"

namespace device_info_test {

// A machine's root folder for one test: empty, or a copy of a committed fixture tree, with
// helpers to change single files. Removed when the object goes.
class FixtureTree {
 public:
  FixtureTree();
  // A copy of tests/device_info/fixtures/<name>, with etc/machine-id dated `installTime`
  // (seconds since 1970, UTC), since git keeps no modification times.
  static FixtureTree copyOf(const std::string& name, std::int64_t installTime = kInstallTime);

  static constexpr std::int64_t kInstallTime = 1700000000;  // 2023-11-14 22:13:20 UTC

  std::string root() const;
  sysinfo::Machine machine() const { return sysinfo::Machine(root()); }

  void write(const std::string& relative, const std::string& bytes) const;
  void remove(const std::string& relative) const;
  void makeFolder(const std::string& relative) const;
  void setModificationTime(const std::string& relative, std::int64_t seconds) const;

 private:
  QTemporaryDir _dir;
};

}  // namespace device_info_test
