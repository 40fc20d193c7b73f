/*
 * Seals short texts with AES-256-GCM under a key kept in a file, and opens them again. protect()
 * lays out version, nonce, ciphertext and tag in one string; unprotect() takes the same layout
 * apart and gives the text only after the tag has matched. The key is read from the folder on each
 * call, so the object itself holds nothing but the path.
 */
#include "data_protection.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "key_file.h"

namespace protect {

namespace {

constexpr std::uint8_t kVersion = 0x01;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 1 + 12 + 16 = 29 bytes, so a text of 5 bytes is sealed into 34.
constexpr std::size_t kOverhead = 1 + kNonceSize + kTagSize;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

}  // namespace

DataProtection::DataProtection(std::filesystem::path keyFolder)
    : _keyFolder(std::move(keyFolder)) {}

std::filesystem::path DataProtection::defaultKeyFolder() {
  // An empty variable counts as unset, here and for the others below.
  if (const char* folder = std::getenv("VEYRA_PROTECT_DIR"); folder && *folder) return folder;
  std::filesystem::path config;
  // The XDG base directory specification has relative paths ignored, hence the check for a leading
  // slash.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    config = homeFolder() / ".config";
  }
  return config / "veyra";
}

DataProtection DataProtection::currentUser() { return DataProtection(defaultKeyFolder()); }

std::optional<std::string> DataProtection::protect(std::string_view plain) const {
  const std::optional<Key> key = loadOrCreateKey(_keyFolder);
  if (!key) return std::nullopt;

  std::string out(kOverhead + plain.size(), '\0');
  out[0] = static_cast<char>(kVersion);
  // The pointers run into out itself: nonce at 1, ciphertext at 13, tag right after the
  // ciphertext. The string must not be resized while they are in use.
  unsigned char* nonce = bytes(out) + 1;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + plain.size();
  // A fresh nonce for each call is essential: GCM loses both secrecy and authenticity when one
  // repeats under the same key.
  if (RAND_bytes(nonce, kNonceSize) != 1) return std::nullopt;

  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // Set to 1 by the call that authenticates the version byte, then overwritten with the
  // ciphertext's length, which is where the final step continues.
  int length = 0;
  int finalLength = 0;
  // The version byte is authenticated too, so it cannot be changed unnoticed.
  const bool ok =
      context &&
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(out), 1) == 1 &&
      EVP_EncryptUpdate(context.get(), cipher, &length, bytes(plain),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), cipher + length, &finalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> DataProtection::unprotect(std::string_view protectedBytes) const {
  // The size is checked first: it makes reading byte 0 valid and keeps plainSize from wrapping
  // below zero. Exactly 29 bytes stand for an empty text.
  if (protectedBytes.size() < kOverhead ||
      static_cast<std::uint8_t>(protectedBytes[0]) != kVersion) {
    return std::nullopt;
  }
  // Loads without creating, since a newly made key could not open existing data.
  const std::optional<Key> key = loadKey(_keyFolder);
  if (!key) return std::nullopt;

  const std::size_t plainSize = protectedBytes.size() - kOverhead;
  const unsigned char* nonce = bytes(protectedBytes) + 1;
  const unsigned char* cipher = nonce + kNonceSize;
  // Copied because EVP_CIPHER_CTX_ctrl wants a pointer to non-const data.
  std::string tag(protectedBytes.substr(1 + kNonceSize + plainSize, kTagSize));
  std::string plain(plainSize, '\0');

  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int finalLength = 0;
  // The tag has to be set before EVP_DecryptFinal_ex, which does the comparing; until that
  // succeeds, plain holds unverified bytes. The version byte is fed in first, just as when
  // sealing.
  const bool ok =
      context &&
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(protectedBytes), 1) == 1 &&
      EVP_DecryptUpdate(context.get(), bytes(plain), &length, cipher,
                        static_cast<int>(plainSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) == 1 &&
      EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) == 1;
  if (!ok) {
    // What was deciphered before the tag failed is not to be trusted, nor left in memory.
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace protect
