#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace protect {

// Protects small secrets (tokens, passwords) so that only the same user on the same machine
// can read them back: AES-256-GCM under a random 32-byte key kept in the file
// "data-protection.key" (mode 0600) of the key folder, created on first protect.
//
// Protected form: version byte 0x01, 12-byte nonce, ciphertext, 16-byte GCM tag.
//
// Failures are results, never garbage: protect gives none when no key can be made;
// unprotect gives none for damaged data, data of another key, or a missing key.
class DataProtection {
 public:
  explicit DataProtection(std::filesystem::path keyFolder);

  // The current user's protection: the key folder named by the environment variable
  // VEYRA_PROTECT_DIR when set (tests), else "veyra" in the user's config folder
  // ($XDG_CONFIG_HOME, or ~/.config).
  static DataProtection currentUser();
  static std::filesystem::path defaultKeyFolder();

  std::optional<std::string> protect(std::string_view plain) const;
  std::optional<std::string> unprotect(std::string_view protectedBytes) const;

  const std::filesystem::path& keyFolder() const { return _keyFolder; }

 private:
  std::filesystem::path _keyFolder;
};

}  // namespace protect
