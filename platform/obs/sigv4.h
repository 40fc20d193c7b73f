#pragma once

// AWS Signature Version 4 for requests signed in the Authorization header.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace obs::sigv4 {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Credentials {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string region;
  std::string service;
};

// One request as it goes on the wire. path and query are raw (not yet percent-encoded);
// headers are every header to be signed, names in any case.
struct Request {
  std::string method;
  std::string path;
  Pairs query;
  Pairs headers;
  std::string payloadHash;  // hex SHA-256 of the body
};

// Percent-encodes everything but A-Z a-z 0-9 - _ . ~ (and "/" when keepSlash).
std::string uriEncode(std::string_view text, bool keepSlash);

// "20150830T123600Z" for a point in time.
std::string amzDate(std::chrono::system_clock::time_point when);

std::string canonicalQuery(const Pairs& query);
std::string signedHeaders(const Request& request);
std::string canonicalRequest(const Request& request);
// date: the first eight characters of amzDate.
std::string credentialScope(std::string_view date, const Credentials& credentials);
std::string stringToSign(const Request& request, std::string_view amzDate,
                         const Credentials& credentials);
std::string signingKey(std::string_view secretAccessKey, std::string_view date,
                       std::string_view region, std::string_view service);  // raw bytes
std::string signature(const Request& request, std::string_view amzDate,
                      const Credentials& credentials);  // hex
std::string authorization(const Request& request, std::string_view amzDate,
                          const Credentials& credentials);

}  // namespace obs::sigv4
