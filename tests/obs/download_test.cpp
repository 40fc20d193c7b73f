// Downloads against a loopback S3 server.

#include <gtest/gtest.h>

#include "obs_test_support.h"

namespace obs_test {
namespace {

using Download = ObsFixture;

TEST_F(Download, GivesTheUploadedBytesWithItsParts) {
  const std::string key = "files/文档 副本.bin";
  const std::string bytes = randomBytes(12u << 20, 31);
  ASSERT_TRUE(store(key, bytes));

  const std::string target = folder.file("下载的文件.bin");
  writeFile(target, "an older file in the way");
  const size_t before = server->journal().size();
  TransferProbe probe;
  download(key, target, probe);

  ASSERT_EQ(probe.results().size(), 1u);
  const Result result = probe.results()[0];
  EXPECT_EQ(result.status, OBS_STATUS_OK) << result.message;
  ASSERT_EQ(result.parts.size(), 3u);
  const uint64_t starts[] = {0, 5242880, 10485760};
  const uint64_t sizes[] = {5242880, 5242880, 2097152};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.parts[i].part_num, static_cast<int>(i) + 1);
    EXPECT_EQ(result.parts[i].start_byte, starts[i]);
    EXPECT_EQ(result.parts[i].part_size, sizes[i]);
    EXPECT_EQ(result.parts[i].status, OBS_PART_SUCCEEDED);
  }
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_FALSE(fileExists(target + ".obsdownload"));
  EXPECT_EQ(probe.completions(), std::vector<obs_status>{OBS_STATUS_OK});
  const std::vector<Progress> progress = probe.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().transferred, bytes.size());

  // One HEAD for size and ETag, then one ranged GET per part, each tied to that ETag.
  const std::vector<test_support::S3Request> sent = server->journal(before);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].method, "HEAD");
  for (size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].method, "GET");
    EXPECT_EQ(sent[i].headers.count("range"), 1u);
    EXPECT_EQ(sent[i].headers.count("if-match"), 1u);
  }
}

TEST_F(Download, MissingObjectOrOtherVersionLeavesTheLocalFileAlone) {
  ASSERT_TRUE(store("files/small.txt", "small object"));

  struct Case {
    const char* name;
    const char* key;
    const char* ifMatch;
    obs_status expected;
  } cases[] = {
      {"missing object", "files/absent.txt", nullptr, OBS_STATUS_NO_SUCH_KEY},
      {"other version", "files/small.txt", "\"0123456789abcdef0123456789abcdef\"",
       OBS_STATUS_PRECONDITION_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = writeFile(folder.file("kept.txt"), "keep me");
    obs_get_conditions conditions;
    init_get_properties(&conditions);
    conditions.if_match_etag = c.ifMatch;
    const obs_download_file_configuration config = downloadConfig(target);
    TransferProbe probe;
    const obs_download_file_response_handler handler = probe.downloadHandler();
    download_file(&options, c.key, nullptr, &conditions, nullptr, &config, &handler, probe.data());

    ASSERT_EQ(probe.results().size(), 1u);
    EXPECT_EQ(probe.results()[0].status, c.expected) << probe.results()[0].message;
    EXPECT_EQ(readFile(target), "keep me");
    EXPECT_FALSE(fileExists(target + ".obsdownload"));
  }
}

// The first request of a download is a HEAD, whose refusal has no body: the outcome still names
// the service's own error and the HTTP status it came with, not a guess from the status alone.
TEST_F(Download, ARefusedFirstReadReportsWhatTheServiceSaid) {
  ASSERT_TRUE(store("files/present.txt", "present"));
  const std::string unknownKey = "AKIAUNKNOWNKEY000000";
  const struct {
    const char* name;
    const char* key;
    std::string bucket;
    std::string accessKey;
    obs_status status;
    const char* code;
    const char* httpStatus;
  } cases[] = {
      {"missing object", "files/absent.txt", kBucket, "S3RVER", OBS_STATUS_NO_SUCH_KEY, "NoSuchKey",
       "HTTP 404"},
      {"missing bucket", "files/present.txt", "no-such-bucket", "S3RVER", OBS_STATUS_NO_SUCH_BUCKET,
       "NoSuchBucket", "HTTP 404"},
      {"unknown access key", "files/present.txt", kBucket, unknownKey,
       OBS_STATUS_INVALID_ACCESS_KEY_ID, "InvalidAccessKeyId", "HTTP 403"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    obs_options refused = options;
    refused.bucket_options.bucket_name = c.bucket.c_str();
    refused.bucket_options.access_key = c.accessKey.c_str();
    const std::string target = writeFile(folder.file("kept.txt"), "keep me");
    const obs_download_file_configuration config = downloadConfig(target);
    obs_get_conditions conditions;
    init_get_properties(&conditions);
    TransferProbe probe;
    const obs_download_file_response_handler handler = probe.downloadHandler();
    download_file(&refused, c.key, nullptr, &conditions, nullptr, &config, &handler, probe.data());

    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_EQ(result.status, c.status) << result.message;
    EXPECT_NE(result.message.find(c.httpStatus), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(c.code), std::string::npos) << result.message;
    const std::vector<std::string> texts = probe.errorTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], c.code) << "the completion's error code";
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
      EXPECT_EQ(text.find(c.accessKey), std::string::npos) << text;
    }
    EXPECT_EQ(readFile(target), "keep me");
    EXPECT_FALSE(fileExists(target + ".obsdownload"));
  }
}

// An answer of the store's own (here an error in place of a part's bytes) is read whole up to
// 1 MiB: an error of exactly that length is told as the store's, and one a byte longer is no
// answer of a store at all, which fails the download as a bad answer. Neither is asked again.
TEST_F(Download, AStoresErrorIsReadUpToTheBoundOfItsAnswers) {
  constexpr size_t kBound = 1 << 20;
  const struct {
    const char* name;
    size_t length;  // of the error's whole document
    obs_status status;
    const char* failure;
  } cases[] = {
      {"an error of exactly 1 MiB", kBound, OBS_STATUS_SERVICE_UNAVAILABLE,
       "SlowDown (Refused by the test)"},
      {"an error of 1 MiB and a byte", kBound + 1, OBS_STATUS_BAD_RESPONSE,
       "The answer is longer than 1048576 bytes"},
  };
  const std::string key = "files/refused.bin";
  ASSERT_TRUE(store(key, randomBytes(64u << 10, 57)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->refuseRangesFrom({0}, 503, "SlowDown", c.length);
    const std::string target = folder.file("refused.bin");
    const size_t before = server->journal().size();
    TransferProbe probe;
    download(key, target, probe);

    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_EQ(result.status, c.status) << result.message;
    EXPECT_EQ(result.message, std::string("Part 1 could not be downloaded: ") + c.failure);
    EXPECT_FALSE(fileExists(target));
    // The object's size, then its one read.
    const std::vector<test_support::S3Request> sent = server->journal(before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "HEAD");
    EXPECT_EQ(sent[1].method, "GET");
  }
}

}  // namespace
}  // namespace obs_test
