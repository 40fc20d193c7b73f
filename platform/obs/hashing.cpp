/*
 * Wraps OpenSSL's SHA-256 and HMAC-SHA256, returning digests as raw bytes in a std::string that
 * toHex makes printable. The one-shot sha256 runs the same class that callers can feed piece by
 * piece.
 */
#include "hashing.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace obs {

Sha256::Sha256() : _ctx(EVP_MD_CTX_new()) {
  if (_ctx == nullptr || EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // null does nothing.
    EVP_MD_CTX_free(_ctx);
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(_ctx); }

void Sha256::update(const void* data, size_t size) { EVP_DigestUpdate(_ctx, data, size); }

std::string Sha256::digest() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(_ctx, out, &size);
  return std::string(reinterpret_cast<const char*>(out), size);
}

const std::string& emptyPayloadHash() {
  // Computed on the first call and kept, so the returned reference stays valid between calls.
  static const std::string hash = toHex(sha256(""));
  return hash;
}

std::string sha256(std::string_view data) {
  Sha256 hash;
  hash.update(data.data(), data.size());
  return hash.digest();
}

std::string hmacSha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
           &size) == nullptr) {
    OPENSSL_cleanse(out, sizeof out);
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  // The result may itself be a key (the signing keys are chains of these).
  std::string result(reinterpret_cast<const char*>(out), size);
  OPENSSL_cleanse(out, sizeof out);
  return result;
}

void cleanse(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
}

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The bytes must be unsigned: a negative char would give a negative index. For 0xaf, the high
  // half gives 'a' and the low half 'f'.
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0f]);
  }
  return out;
}

}  // namespace obs
