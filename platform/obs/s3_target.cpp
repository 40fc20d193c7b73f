/*
 * Turns the SDK's options into an S3Target: where requests go, how the bucket is addressed and
 * what they are signed with. makeTarget checks for blank fields, then the protocol, host and
 * bucket, and at the first fault returns nothing and sets the error text. The addressing style it
 * chooses is then read by both hostHeader and objectPath, which must agree on it so that the
 * bucket is named exactly once.
 */
#include "s3_target.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

namespace obs {

namespace {

constexpr const char* kDefaultRegion = "us-east-1";

bool isBlank(const char* text) { return text == nullptr || *text == '\0'; }

// Host names, IPv4 and bracketed IPv6 addresses, each with an optional port.
std::string hostWithoutPort(const std::string& host);

// The permitted characters leave out "/", "@" and "?", so a host cannot bring a path, user name or
// query along. A bare ":9000" is refused because nothing is left without the port, which also lets
// needsPathStyle look at the name's first character.
bool validHost(const std::string& host) {
  if (host.empty() || host.size() > 255 || hostWithoutPort(host).empty()) return false;
  for (unsigned char c : host) {
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']')) {
      return false;
    }
  }
  return true;
}

bool validBucket(const std::string& bucket) {
  if (bucket.size() < 3 || bucket.size() > 63) return false;
  for (unsigned char c : bucket) {
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  }
  return true;
}

std::string hostWithoutPort(const std::string& host) {
  // "[::1]:9000" gives "[::1]". Without a closing bracket, find returns npos, adding 1 wraps to 0,
  // and the empty result makes validHost refuse the host.
  if (!host.empty() && host.front() == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

// Virtual-hosted requests need a DNS name for "bucket.host"; addresses, "localhost" and bucket
// names that cannot be a DNS label (or break a TLS wildcard) go in the path.
bool needsPathStyle(const std::string& host, const std::string& bucket, bool https) {
  const std::string name = hostWithoutPort(host);
  in_addr v4{};
  if (name.front() == '[' || inet_pton(AF_INET, name.c_str(), &v4) == 1 || name == "localhost") {
    return true;
  }
  for (unsigned char c : bucket) {
    // A wildcard certificate covers a single label, so bucket "a.b" goes in the path over HTTPS
    // but may stay in the host name over HTTP.
    if (std::isupper(c) || c == '_' || (https && c == '.')) return true;
  }
  return false;
}

}  // namespace

// Bucket "data" on "store.example:9000" gives "data.store.example:9000" with the path "/key", or,
// in path style, the plain host with "/data/key".
std::string S3Target::hostHeader() const { return pathStyle ? host : bucket + "." + host; }

std::string S3Target::objectPath(const std::string& key) const {
  return pathStyle ? "/" + bucket + "/" + key : "/" + key;
}

// The security token is optional, so it is listed only when set.
std::vector<std::string> S3Target::secrets() const {
  std::vector<std::string> out;
  for (const std::string* text :
       {&credentials.accessKeyId, &credentials.secretAccessKey, &securityToken}) {
    if (!text->empty()) out.push_back(*text);
  }
  return out;
}

std::optional<S3Target> makeTarget(const obs_options& options, std::string& error) {
  const obs_bucket_context& context = options.bucket_options;
  if (isBlank(context.host_name) || isBlank(context.bucket_name) || isBlank(context.access_key) ||
      isBlank(context.secret_access_key)) {
    error = "The object-storage settings are incomplete (endpoint, bucket and keys are needed)";
    return std::nullopt;
  }
  if (context.protocol != OBS_PROTOCOL_HTTPS && context.protocol != OBS_PROTOCOL_HTTP) {
    error = "Unknown protocol in the object-storage settings";
    return std::nullopt;
  }
  S3Target target;
  target.host = context.host_name;
  target.bucket = context.bucket_name;
  if (!validHost(target.host)) {
    error = "The object-storage endpoint is not a host name";
    return std::nullopt;
  }
  if (!validBucket(target.bucket)) {
    error = "The bucket name is not valid";
    return std::nullopt;
  }
  const bool https = context.protocol == OBS_PROTOCOL_HTTPS;
  target.scheme = https ? "https" : "http";
  // Needs a host that has passed validHost, so it must follow the checks above.
  target.pathStyle = needsPathStyle(target.host, target.bucket, https);
  target.credentials.accessKeyId = context.access_key;
  target.credentials.secretAccessKey = context.secret_access_key;
  target.credentials.region = isBlank(context.region) ? kDefaultRegion : context.region;
  target.credentials.service = "s3";
  if (!isBlank(context.security_token)) target.securityToken = context.security_token;
  const obs_request_options& limits = options.request_options;
  // A time-out of 0 or less leaves the target's own default in force.
  if (limits.connect_timeout_seconds > 0)
    target.connectTimeoutSeconds = limits.connect_timeout_seconds;
  if (limits.stall_timeout_seconds > 0) target.stallTimeoutSeconds = limits.stall_timeout_seconds;
  return target;
}

bool validObjectKey(const char* key) {
  if (key == nullptr) return false;
  // Counts bytes, not characters: 600 two-byte UTF-8 letters make 1200 bytes and are refused.
  const size_t size = std::strlen(key);
  return size > 0 && size <= 1024;
}

}  // namespace obs
