// Transfers that cannot happen end with one result whose status has a name, and no message or
// output carries a key.

#include <gtest/gtest.h>

#include "obs_test_support.h"

namespace obs_test {
namespace {

using Failure = ObsFixture;

// Each row spoils one thing in an upload that would otherwise use the fixture's own settings: the
// path, the host, the bucket or the access key. The status is compared through
// obs_get_status_name, so a row also fails if its status has no proper name.
TEST_F(Failure, EachGivesOneNamedResultWithoutSecrets) {
  const std::string source = writeFile(folder.file("source.bin"), randomBytes(6u << 20, 41));
  const std::string closedHost = "127.0.0.1:" + std::to_string(test_support::closedLoopbackPort());
  const std::string unknownKey = "AKIAUNKNOWNKEY000000";

  struct Case {
    const char* name;
    std::string path;
    std::string host;
    std::string bucket;
    std::string accessKey;
    const char* expectedName;
  } cases[] = {
      {"missing local file", folder.file("absent.bin"), server->host(), kBucket, "S3RVER",
       "OpenFileFailed"},
      {"refused bucket", source, server->host(), "no-such-bucket", "S3RVER", "NoSuchBucket"},
      {"refused access key", source, server->host(), kBucket, unknownKey, "InvalidAccessKeyId"},
      {"closed port", source, closedHost, kBucket, "S3RVER", "ConnectionFailed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps one row's bad setting out of the next. The copy borrows the
    // c_str() pointers below from the row, which outlives the upload call.
    obs_options failing = options;
    failing.bucket_options.host_name = c.host.c_str();
    failing.bucket_options.bucket_name = c.bucket.c_str();
    failing.bucket_options.access_key = c.accessKey.c_str();
    const obs_upload_file_configuration config = uploadConfig(c.path);
    TransferProbe probe;
    const obs_upload_file_response_handler handler = probe.uploadHandler();

    // Capture covers just the call. Both streams are taken back before the first assertion,
    // because gtest allows one capture per stream at a time and an early return would leave it
    // open.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    upload_file(&failing, "files/failing.bin", nullptr, &config, &serverCallback, &handler,
                probe.data());
    const std::string output =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_NE(result.status, OBS_STATUS_OK);
    EXPECT_STREQ(obs_get_status_name(result.status), c.expectedName) << result.message;
    EXPECT_FALSE(result.message.empty());
    // The completion callback must have run exactly once, with the same status as the recorded
    // result.
    EXPECT_EQ(probe.completions(), std::vector<obs_status>{result.status});
    std::vector<std::string> texts = probe.errorTexts();
    texts.push_back(result.message);
    texts.push_back(output);
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
      EXPECT_EQ(text.find(c.accessKey), std::string::npos) << text;
    }
  }
}

TEST_F(Failure, UninitialisedClientAndBadArgumentsAreReported) {
  const std::string source = writeFile(folder.file("source.bin"), "bytes");
  struct Case {
    const char* name;
    const char* key;
    bool withCallbackUrl;
    bool deinitialise;
    obs_status expected;
  } cases[] = {
      {"empty key", "", false, false, OBS_STATUS_INVALID_ARGUMENT},
      {"server callback", "files/a.bin", true, false, OBS_STATUS_INVALID_ARGUMENT},
      {"not initialised", "files/a.bin", false, true, OBS_STATUS_NOT_INITIALIZED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obs_server_callback callback;
    init_server_callback(&callback);
    if (c.withCallbackUrl) callback.callback_url = "http://127.0.0.1:1/notify";
    // The client's initialised state outlives this test, so it is restored straight after the call
    // and before the assertions on the result, which could return early and leave later tests
    // without a client.
    if (c.deinitialise) obs_deinitialize();
    const obs_upload_file_configuration config = uploadConfig(source);
    TransferProbe probe;
    const obs_upload_file_response_handler handler = probe.uploadHandler();
    upload_file(&options, c.key, nullptr, &config, &callback, &handler, probe.data());
    if (c.deinitialise) {
      ASSERT_EQ(obs_initialize(OBS_INIT_ALL), OBS_STATUS_OK);
    }

    ASSERT_EQ(probe.results().size(), 1u);
    EXPECT_EQ(probe.results()[0].status, c.expected);
    EXPECT_TRUE(probe.progress().empty());
  }
  // Checked once after the loop, so it covers all three rows: each refusal must come before any
  // request reaches the server.
  EXPECT_TRUE(server->journal().empty());
}

}  // namespace
}  // namespace obs_test
