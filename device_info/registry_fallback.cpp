/*
 * Fills the operating-system record from registry values, two system name calls and a few fixed
 * texts. Two helpers do the reading, one for text and one for 32-bit numbers: they open the key,
 * query with a size limit and check the type. A failed read leaves an empty member and is not
 * reported, so one missing value does not stop the rest.
 */
#include "registry_fallback.h"

#include <optional>

#include "sysinfo/account_names.h"
#include "wide_text.h"

namespace device_info {

namespace {

using sysinfo::RegistryKey;
using sysinfo::RegistryRoot;
using sysinfo::RegistryType;
using sysinfo::RegistryValue;

constexpr std::string_view kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kCryptographyKey = "SOFTWARE\\Microsoft\\Cryptography";
constexpr std::size_t kStringBufferUnits = 256;
constexpr std::size_t kUserNameUnits = 257;     // longest user name and its terminator
constexpr std::size_t kComputerNameUnits = 16;  // longest computer name and its terminator

// Returns nullopt on failure so that a stored 0 stays distinct from a missing value.
std::optional<std::uint32_t> readRegistryDword(const sysinfo::Machine& machine,
                                               std::string_view subkey, std::string_view name) {
  std::optional<RegistryKey> key;
  if (RegistryKey::Open(machine, RegistryRoot::LocalMachine, subkey, key) !=
      sysinfo::kRegistrySuccess) {
    return std::nullopt;
  }
  RegistryValue value;
  const auto status = key->QueryValue(name, sizeof(std::uint32_t), value);
  if (status != sysinfo::kRegistrySuccess || value.type != RegistryType::Dword) return std::nullopt;
  return value.dword;
}

}  // namespace

std::string ReadRegistryString(const sysinfo::Machine& machine, RegistryRoot root,
                               std::string_view subkey, std::string_view name) {
  std::optional<RegistryKey> key;
  if (RegistryKey::Open(machine, root, subkey, key) != sysinfo::kRegistrySuccess) return {};
  RegistryValue value;
  // The limit is passed in bytes: 256 units of two bytes make 512.
  const auto status = key->QueryValue(name, kStringBufferUnits * sizeof(char16_t), value);
  // Releases the key as soon as the query is over; the rest works from value alone.
  key.reset();
  if (status != sysinfo::kRegistrySuccess || value.type != RegistryType::String) return {};
  const std::u16string_view text(value.text);
  // Text after an embedded null is dropped, so "AB\0C" gives "AB". Without a null, find returns
  // npos and substr keeps the whole text.
  return WideToUtf8(text.substr(0, text.find(u'\0')));
}

void QueryOsInfoFromRegistry(const sysinfo::Machine& machine, OsInfo& os) {
  const auto currentVersion = [&](std::string_view name) {
    return ReadRegistryString(machine, RegistryRoot::LocalMachine, kCurrentVersionKey, name);
  };
  os.Caption = currentVersion("ProductName");
  os.Version = currentVersion("CurrentVersion");
  const auto installDate = readRegistryDword(machine, kCurrentVersionKey, "InstallDate");
  // The number is kept as plain decimal text, so 86400 becomes "86400"; a missing value gives
  // empty text and not "0".
  os.InstallDate = installDate ? std::to_string(*installDate) : std::string();
  os.OSArchitecture = "x64";
  os.SerialNumber = currentVersion("ProductId");
  // Both name calls below share this buffer, so the user name is converted before the second call
  // overwrites it.
  std::u16string name;
  os.RegisteredUser =
      sysinfo::GetUserName(machine, name, kUserNameUnits) ? WideToUtf8(name) : std::string();
  os.CSName = sysinfo::GetComputerName(machine, name, kComputerNameUnits) ? WideToUtf8(name)
                                                                          : std::string();
  os.Manufacturer = "Microsoft Corporation";
  os.Organization = "QXB";
  os.UUID =
      ReadRegistryString(machine, RegistryRoot::LocalMachine, kCryptographyKey, "MachineGuid");
}

}  // namespace device_info
