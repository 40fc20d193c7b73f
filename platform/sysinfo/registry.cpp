/*
 * Answers registry-style reads from the facts of a Machine. Opening maps a root and subkey to one
 * of the supported keys; querying that key maps a value name to a fact, converts it and checks its
 * size against the caller's buffer. Fact outcomes become registry status codes on the way. Output
 * arguments are cleared first, so a failed call leaves no stale result behind.
 */
#include "registry.h"

#include "result_codes.h"
#include "utf16.h"
#include "wql_query.h"

namespace sysinfo {

namespace {

// The Windows error inside a 8007xxxx code; anything else reads as a general failure (31).
RegistryStatus statusFromCode(HResult code) {
  // For example, 0x80070005 passes the mask test and its low half gives 5.
  return (code & 0xFFFF0000u) == 0x80070000u ? static_cast<RegistryStatus>(code & 0xFFFF) : 31;
}

// An absent fact gives the same status as an unknown value name, so callers cannot tell the two
// apart.
template <typename T>
RegistryStatus statusOf(const Fact<T>& fact) {
  if (fact.present()) return kRegistrySuccess;
  if (fact.state == Fact<T>::State::Absent) return kRegistryFileNotFound;
  return statusFromCode(fact.code);
}

// Sizes are in bytes and a string counts its terminator: "abc" needs (3 + 1) * 2 = 8 bytes, a
// Dword 4. A value that does not fit is withheld entirely, not cut.
RegistryStatus deliver(RegistryValue candidate, std::size_t bufferBytes, RegistryValue& value) {
  const std::size_t size = candidate.type == RegistryType::Dword
                               ? sizeof(std::uint32_t)
                               : (candidate.text.size() + 1) * sizeof(char16_t);
  value = RegistryValue{};
  if (size > bufferBytes) return kRegistryMoreData;
  value = std::move(candidate);
  return kRegistrySuccess;
}

RegistryStatus stringValue(const Fact<std::string>& fact, std::size_t bufferBytes,
                           RegistryValue& value) {
  value = RegistryValue{};
  if (const auto status = statusOf(fact); status != kRegistrySuccess) return status;
  return deliver({RegistryType::String, Utf8ToUtf16(fact.value), 0}, bufferBytes, value);
}

}  // namespace

RegistryStatus RegistryKey::Open(const Machine& machine, RegistryRoot root, std::string_view subkey,
                                 std::optional<RegistryKey>& key) {
  key.reset();
  // Probing comes before the key is looked at, so a root folder that cannot be opened reports its
  // own error even when the subkey is unknown too.
  const HResult probed = machine.probe();
  if (Failed(probed)) return statusFromCode(probed);
  if (root != RegistryRoot::LocalMachine) return kRegistryFileNotFound;
  if (SameName(subkey, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion")) {
    key.emplace(RegistryKey(machine, Key::CurrentVersion));
  } else if (SameName(subkey, "SOFTWARE\\Microsoft\\Cryptography")) {
    key.emplace(RegistryKey(machine, Key::Cryptography));
  } else {
    return kRegistryFileNotFound;
  }
  return kRegistrySuccess;
}

RegistryStatus RegistryKey::QueryValue(std::string_view name, std::size_t bufferBytes,
                                       RegistryValue& value) const {
  value = RegistryValue{};
  if (_key == Key::Cryptography) {
    if (SameName(name, "MachineGuid"))
      return stringValue(_machine.machineUuid(), bufferBytes, value);
    return kRegistryFileNotFound;
  }
  if (SameName(name, "ProductName")) {
    const auto release = _machine.osRelease();
    if (const auto status = statusOf(release); status != kRegistrySuccess) return status;
    // The status test above concerns only the file: an os-release without PRETTY_NAME still
    // succeeds, with the lookup's default.
    return deliver(
        {RegistryType::String, Utf8ToUtf16(OsReleaseValue(release.value, "PRETTY_NAME")), 0},
        bufferBytes, value);
  }
  if (SameName(name, "CurrentVersion")) {
    return stringValue(_machine.kernelRelease(), bufferBytes, value);
  }
  if (SameName(name, "InstallDate")) {
    const auto installed = _machine.installTime();
    if (const auto status = statusOf(installed); status != kRegistrySuccess) return status;
    // A Dword holds 32 unsigned bits, so times before 1970 or past 4294967295 seconds read as a
    // missing value. Without this test the cast would wrap, turning -1 into 4294967295.
    if (installed.value < 0 || installed.value > 0xFFFFFFFFll) return kRegistryFileNotFound;
    return deliver({RegistryType::Dword, {}, static_cast<std::uint32_t>(installed.value)},
                   bufferBytes, value);
  }
  return kRegistryFileNotFound;
}

}  // namespace sysinfo
