#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine.h"

namespace sysinfo {

// A registry-like reader over Linux facts. It knows two keys under the local machine's root:
//   SOFTWARE\Microsoft\Windows NT\CurrentVersion
//     ProductName     String  PRETTY_NAME of os-release ("Linux" when unset)
//     CurrentVersion  String  the kernel release
//     InstallDate     Dword   modification time of etc/machine-id, seconds since 1970 (UTC)
//   SOFTWARE\Microsoft\Cryptography
//     MachineGuid     String  this application's id of the machine (Machine::machineUuid)
// Key and value names compare without regard to case. A value whose fact is absent does not
// exist (kRegistryFileNotFound); one whose file cannot be read fails with that error.

enum class RegistryRoot { LocalMachine };
enum class RegistryType { None, String, Dword };

// Status of a registry call, in the numbering of Windows error codes.
using RegistryStatus = std::int32_t;
inline constexpr RegistryStatus kRegistrySuccess = 0;
inline constexpr RegistryStatus kRegistryFileNotFound = 2;
inline constexpr RegistryStatus kRegistryAccessDenied = 5;
inline constexpr RegistryStatus kRegistryMoreData = 234;

struct RegistryValue {
  RegistryType type = RegistryType::None;
  std::u16string text;  // String: without its terminator
  std::uint32_t dword = 0;
};

class RegistryKey {
 public:
  // Opens a key for reading. Fails with the error of the machine's root folder when that
  // cannot be opened, and with kRegistryFileNotFound for a key the reader does not know.
  static RegistryStatus Open(const Machine& machine, RegistryRoot root, std::string_view subkey,
                             std::optional<RegistryKey>& key);

  // Reads a value into a buffer of `bufferBytes` bytes: a String takes two bytes per unit plus
  // its two-byte terminator, a Dword four bytes. A value that does not fit fails with
  // kRegistryMoreData and leaves `value` empty.
  RegistryStatus QueryValue(std::string_view name, std::size_t bufferBytes,
                            RegistryValue& value) const;

 private:
  enum class Key { CurrentVersion, Cryptography };
  RegistryKey(Machine machine, Key key) : _machine(std::move(machine)), _key(key) {}

  Machine _machine;
  Key _key;
};

}  // namespace sysinfo
