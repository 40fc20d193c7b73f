#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace obs {

// SHA-256 fed in pieces; digest() may be called once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t size);
  std::string digest();  // 32 raw bytes

 private:
  EVP_MD_CTX* _ctx;
};

std::string sha256(std::string_view data);                            // raw bytes
std::string hmacSha256(std::string_view key, std::string_view data);  // raw bytes
std::string toHex(std::string_view bytes);                            // lower case

// The hex SHA-256 of an empty body, which a request without one is signed with.
const std::string& emptyPayloadHash();

// Overwrites the text's bytes (a key no longer needed) in a way the compiler keeps.
void cleanse(std::string& secret);

// Cleanses a key when the scope ends, also when an exception leaves it.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& secret) : _secret(secret) {}
  ~WipeOnExit() { cleanse(_secret); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& _secret;
};

}  // namespace obs
