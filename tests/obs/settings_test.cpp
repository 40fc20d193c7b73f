// Reading "obs.ini": what is accepted, what is refused, and that no refusal shows a key.

#include <gtest/gtest.h>

#include "obs_settings.h"
#include "obs_test_support.h"

namespace obs_test {
namespace {

constexpr const char* kAccessKey = "AKIAREADERTEST000001";
constexpr const char* kSecretKey = "SecretReaderTest0000SecretReaderTest0000";

std::string iniWith(const std::string& endpoint, const std::string& extra = "") {
  return "; object storage\n[obs]\nendpoint = " + endpoint +
         "\nbucket = example-bucket\naccess_key_id = " + kAccessKey +
         "\nsecret_access_key = " + kSecretKey + "\n" + extra;
}

TEST(ObsSettings, ReadsTheEndpointBucketRegionAndKeys) {
  struct Case {
    const char* endpoint;
    const char* extra;
    const char* host;
    obs_protocol protocol;
    const char* region;
  } cases[] = {
      {"https://obs.region-1.example.com", "region = region-1\n", "obs.region-1.example.com",
       OBS_PROTOCOL_HTTPS, "region-1"},
      {"obs.region-1.example.com", "", "obs.region-1.example.com", OBS_PROTOCOL_HTTPS, ""},
      {"http://127.0.0.1:9000/", "", "127.0.0.1:9000", OBS_PROTOCOL_HTTP, ""},
      {"https://storage.example.com", "[other]\nkey = value\n", "storage.example.com",
       OBS_PROTOCOL_HTTPS, ""},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    const obs::SettingsResult read = obs::readClientSettings(
        writeFile(folder.file("obs.ini"), iniWith(c.endpoint, c.extra), 0600));
    ASSERT_TRUE(read.settings) << read.error;
    EXPECT_EQ(read.settings->host, c.host);
    EXPECT_EQ(read.settings->protocol, c.protocol);
    EXPECT_EQ(read.settings->bucket, "example-bucket");
    EXPECT_EQ(read.settings->region, c.region);
    EXPECT_EQ(read.settings->accessKeyId, kAccessKey);
    EXPECT_EQ(read.settings->secretAccessKey, kSecretKey);

    obs_bucket_context context{};
    read.settings->fill(context);
    EXPECT_STREQ(context.host_name, c.host);
    EXPECT_STREQ(context.secret_access_key, kSecretKey);
    EXPECT_EQ(context.protocol, c.protocol);
  }
}

TEST(ObsSettings, RefusesUnsafeOrIncompleteFiles) {
  struct Case {
    const char* name;
    std::string text;
    int mode;
    const char* errorPart;
  } cases[] = {
      {"readable by the group", iniWith("https://h.example.com"), 0640, "chmod 600"},
      {"readable by everyone", iniWith("https://h.example.com"), 0644, "chmod 600"},
      {"no secret", "[obs]\nendpoint = h\nbucket = b\naccess_key_id = " + std::string(kAccessKey),
       0600, "secret_access_key"},
      {"endpoint with a path", iniWith("https://h.example.com/bucket"), 0600, "endpoint"},
      {"endpoint with credentials", iniWith("https://user:pw@h.example.com"), 0600, "endpoint"},
      {"misspelt key", iniWith("h.example.com", "secret_key = x\n"), 0600, "secret_key"},
      {"not an ini file", "[obs\nendpoint", 0600, "line"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const obs::SettingsResult read =
        obs::readClientSettings(writeFile(folder.file("obs.ini"), c.text, c.mode));
    EXPECT_FALSE(read.settings);
    EXPECT_NE(read.error.find(c.errorPart), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find(kSecretKey), std::string::npos);
    EXPECT_EQ(read.error.find(kAccessKey), std::string::npos);
  }
  const obs::SettingsResult missing = obs::readClientSettings(folder.file("absent.ini"));
  EXPECT_FALSE(missing.settings);
  EXPECT_NE(missing.error.find("obs.ini"), std::string::npos);
}

}  // namespace
}  // namespace obs_test
