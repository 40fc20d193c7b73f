#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace protect {

// The 32 bytes of a key. Every copy wipes its bytes when it goes, so no key is left behind in
// freed memory.
class Key {
 public:
  Key() = default;
  Key(const Key&) = default;
  Key& operator=(const Key&) = default;
  ~Key();

  std::uint8_t* data() { return _bytes.data(); }
  const std::uint8_t* data() const { return _bytes.data(); }
  static constexpr std::size_t size() { return 32; }

 private:
  std::array<std::uint8_t, 32> _bytes{};
};

inline constexpr const char* kKeyFileName = "data-protection.key";

// The key in the folder's key file; none when the file is missing or is not a 32-byte
// regular file.
std::optional<Key> loadKey(const std::filesystem::path& folder);

// The key in the folder's key file, creating the folder (mode 0700) and a new random key
// (mode 0600) when there is none yet. Two processes creating it at once agree on one key.
// None when the key can neither be read nor made.
std::optional<Key> loadOrCreateKey(const std::filesystem::path& folder);

}  // namespace protect
