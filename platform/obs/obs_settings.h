#pragma once

// The object-storage settings of the client: endpoint, bucket, region and access keys, read from
// "obs.ini" in the application folder. The file holds a secret, so it must be readable by its
// owner only (mode 0600); any other mode is refused.
//
//   [obs]
//   endpoint = https://obs.example-region.example.com   ; scheme optional (https), port optional
//   bucket = example-bucket
//   region = example-region                              ; optional, "us-east-1"
//   access_key_id = ...
//   secret_access_key = ...

#include <optional>
#include <string>

#include "obs_sdk.h"

namespace obs {

inline constexpr const char* kSettingsFileName = "obs.ini";

struct ClientSettings {
  std::string host;  // host name with an optional ":port"
  obs_protocol protocol = OBS_PROTOCOL_HTTPS;
  std::string bucket;
  std::string region;
  std::string accessKeyId;
  std::string secretAccessKey;

  // Points the context's texts at this record's; the record must outlive the context's use.
  void fill(obs_bucket_context& context) const;
};

struct SettingsResult {
  std::optional<ClientSettings> settings;
  std::string error;  // why there are none; never holds a key
};

SettingsResult readClientSettings(const std::string& path);

}  // namespace obs
