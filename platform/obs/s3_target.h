#pragma once

// Where a transfer's requests go and how they are signed, taken from the caller's options.

#include <optional>
#include <string>
#include <vector>

#include "obs_sdk.h"
#include "sigv4.h"

namespace obs {

struct S3Target {
  std::string scheme;  // "https" or "http"
  std::string host;    // host name or address, with ":port" when given
  std::string bucket;
  bool pathStyle = false;  // bucket in the path instead of the host name
  sigv4::Credentials credentials;
  std::string securityToken;
  long connectTimeoutSeconds = 10;
  long stallTimeoutSeconds = 60;

  // The Host header: "bucket.host" or "host".
  std::string hostHeader() const;
  // The raw (unencoded) path of an object: "/bucket/key" or "/key".
  std::string objectPath(const std::string& key) const;
  // Texts that must never reach a message: the keys and the token.
  std::vector<std::string> secrets() const;
};

// The target of a bucket context, or an error text (without any secret) when it is incomplete
// or malformed.
std::optional<S3Target> makeTarget(const obs_options& options, std::string& error);

// Whether an object key can be used: 1 to 1024 bytes, no NUL.
bool validObjectKey(const char* key);

}  // namespace obs
