// Uploads against a loopback S3 server: parts, keys, progress, outcome, and what goes on the wire.

#include <gtest/gtest.h>

#include <set>

#include "checkpoint.h"
#include "obs_test_support.h"

namespace obs_test {
namespace {

using Upload = ObsFixture;

// Matches on the presence of the query name, whatever its value, and keeps the journal's order. In
// S3's multipart protocol this tells the steps apart: POST with uploads starts, PUT with
// partNumber carries a part, POST with uploadId completes and DELETE with uploadId aborts.
std::vector<test_support::S3Request> requestsFor(const std::vector<test_support::S3Request>& all,
                                                 const std::string& method,
                                                 const std::string& queryName) {
  std::vector<test_support::S3Request> out;
  for (const auto& request : all) {
    if (request.method == method && request.hasQuery(queryName)) out.push_back(request);
  }
  return out;
}

// Equal neighbours pass, so a repeated event is allowed but a step back is not. The last event
// must reach the total exactly. The ASSERT leaves this helper alone, not the test that called it.
void expectMonotoneProgressEndingAt(const std::vector<Progress>& progress, uint64_t total) {
  ASSERT_FALSE(progress.empty());
  uint64_t previous = 0;
  for (const Progress& event : progress) {
    EXPECT_EQ(event.total, total);
    EXPECT_GE(event.transferred, previous);
    EXPECT_LE(event.transferred, total);
    // An empty file has total 0, where the expected fraction would be 0/0, a NaN that equals
    // nothing, so the fraction goes unchecked there.
    if (total > 0) {
      EXPECT_DOUBLE_EQ(event.fraction, static_cast<double>(event.transferred) / total);
    }
    previous = event.transferred;
  }
  EXPECT_EQ(progress.back().transferred, total);
}

// One upload and the parts it must be cut into. Element i of parts describes part number i + 1,
// and the checks below index it that way.
struct UploadCase {
  const char* name;
  const char* localName;  // under the test's folder
  const char* key;
  size_t size;
  std::vector<std::pair<uint64_t, uint64_t>> parts;  // start, size
};

TEST_F(Upload, StoresTheFileInPartsUnderTheGivenKey) {
  // 12 MiB is 12582912 bytes: two full parts take 10485760 and leave 2097152 for the third. The
  // empty file still expects one part, of size 0.
  const UploadCase cases[] = {
      {"ascii path",
       "source.bin",
       "files/0123456789abcdef0123456789abcdef.bin",
       12u << 20,
       {{0, kPart}, {kPart, kPart}, {2 * kPart, 2097152}}},
      {"Chinese path and key",
       "云盘 文件/安装包（测试）.apk",
       "files/图片 备份.apk",
       12u << 20,
       {{0, kPart}, {kPart, kPart}, {2 * kPart, 2097152}}},
      {"empty file", "empty.txt", "files/empty.txt", 0, {{0, 0}}},
  };
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = randomBytes(c.size, 7);
    const std::string path = writeFile(folder.file(c.localName), bytes);
    // The server and its journal outlive each case, so the length taken here marks where this
    // case's requests begin.
    const size_t before = server->journal().size();
    TransferProbe probe;

    upload(path, c.key, probe);

    const std::vector<Result> results = probe.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, OBS_STATUS_OK) << results[0].message;
    ASSERT_EQ(results[0].parts.size(), c.parts.size());
    for (size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(results[0].parts[i].part_num, static_cast<int>(i) + 1);
      EXPECT_EQ(results[0].parts[i].start_byte, c.parts[i].first);
      EXPECT_EQ(results[0].parts[i].part_size, c.parts[i].second);
      EXPECT_EQ(results[0].parts[i].status, OBS_PART_SUCCEEDED);
    }
    EXPECT_EQ(probe.completions(), std::vector<obs_status>{OBS_STATUS_OK});
    expectMonotoneProgressEndingAt(probe.progress(), c.size);
    // A finished upload must leave no checkpoint file behind, or the next upload of the same file
    // and key would find a stale one.
    EXPECT_FALSE(fileExists(uploadCheckpointPath(c.key, path)));

    // On the wire: one upload started and completed, one signed PUT per part whose declared
    // payload hash is the part's own.
    const std::vector<test_support::S3Request> sent = server->journal(before);
    EXPECT_EQ(server->object(kBucket, c.key), bytes);
    EXPECT_EQ(requestsFor(sent, "POST", "uploads").size(), 1u);
    EXPECT_EQ(requestsFor(sent, "POST", "uploadId").size(), 1u);
    const auto puts = requestsFor(sent, "PUT", "partNumber");
    ASSERT_EQ(puts.size(), c.parts.size());
    // Parts may reach the server in any order, so each is identified by its query and not by its
    // place in the journal. The set exposes a part sent twice: numbers 1, 1, 2 would pass the
    // count of three PUTs but leave a set of two.
    std::set<int> numbers;
    for (const auto& put : puts) {
      const int number = std::stoi(put.query.at("partNumber"));
      numbers.insert(number);
      // Part number 3 picks c.parts[2], so the slice hashed below starts at 10485760 and runs for
      // 2097152 bytes.
      const auto& [start, size] = c.parts[static_cast<size_t>(number - 1)];
      EXPECT_EQ(put.headers.at("x-amz-content-sha256"), sha256Hex(bytes.substr(start, size)));
    }
    EXPECT_EQ(numbers.size(), c.parts.size());
    for (const auto& request : sent) {
      // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
      // test.
      EXPECT_EQ(request.headers.at("authorization").rfind("AWS4-HMAC-SHA256 Credential=S3RVER/", 0),
                0u);
      EXPECT_EQ(request.headers.count("x-amz-content-sha256"), 1u);
      EXPECT_EQ(request.headers.count("x-amz-date"), 1u);
    }
    // The reply callback must run once per request, not once per upload. With three parts and
    // nothing else sent that makes five: start, three PUTs and completion.
    EXPECT_EQ(probe.replies(), static_cast<int>(sent.size()));
  }
  EXPECT_EQ(TransferProbe::strayCallbacks(), 0);
}

// A part that fails leaves the multipart upload and the checkpoint in place (no abort), and a
// later upload of the unchanged file sends only that part; once the file has changed, the old
// upload is aborted and the file is sent anew.
TEST_F(Upload, FailedUploadKeepsItsCheckpointUntilTheFileChanges) {
  const std::string key = "files/resume.bin";
  const std::string bytes = randomBytes(12u << 20, 11);
  const std::string path = writeFile(folder.file("resume.bin"), bytes);
  const std::string checkpointPath = uploadCheckpointPath(key, path);

  // Holding part 3 at the server lets parts 1 and 2 finish first, so which part fails is settled.
  // The upload runs on its own thread because this one has to wait for that state and then release
  // the part.
  server->holdUploadParts({3});
  TransferProbe failing;
  std::thread uploader([&] { upload(path, key, failing); });
  // Both conditions are needed. A held request shows that part 3 has arrived, and two etags on
  // disk show that parts 1 and 2 are recorded. Releasing earlier could let the failure overtake
  // one of them and change the statuses checked below.
  ASSERT_TRUE(waitUntil([&] {
    const auto saved = obs::decodeUploadCheckpoint(readFile(checkpointPath));
    return server->heldCount() == 1 && saved && saved->etags.size() == 2;
  }));
  server->release();  // part 3 is answered 503
  uploader.join();

  ASSERT_EQ(failing.results().size(), 1u);
  const Result failed = failing.results()[0];
  EXPECT_EQ(failed.status, OBS_STATUS_SERVICE_UNAVAILABLE);
  EXPECT_STREQ(obs_get_status_name(failed.status), "ServiceUnavailable");
  EXPECT_NE(failed.message.find("Part 3"), std::string::npos) << failed.message;
  ASSERT_EQ(failed.parts.size(), 3u);
  EXPECT_EQ(failed.parts[0].status, OBS_PART_SUCCEEDED);
  EXPECT_EQ(failed.parts[1].status, OBS_PART_SUCCEEDED);
  EXPECT_EQ(failed.parts[2].status, OBS_PART_FAILED);
  // Read before the next upload, which removes this file; the upload id in it is compared with the
  // aborted one further down.
  const auto saved = obs::decodeUploadCheckpoint(readFile(checkpointPath));
  ASSERT_TRUE(saved);
  // The checkpoint lies on disk in the user's file system, so the secret key must not appear in
  // it.
  EXPECT_EQ(readFile(checkpointPath).find(kSecret), std::string::npos);
  EXPECT_TRUE(requestsFor(server->journal(), "DELETE", "uploadId").empty());
  EXPECT_FALSE(server->object(kBucket, key));

  // The file changes before the next try: its checkpoint no longer fits.
  const std::string changed = randomBytes(12u << 20, 12);
  // The new content has the same length and differs only by its random seed, so a check of the
  // size alone would not notice the change.
  writeFile(path, changed);
  const size_t before = server->journal().size();
  TransferProbe fresh;
  upload(path, key, fresh);

  ASSERT_EQ(fresh.results().size(), 1u);
  EXPECT_EQ(fresh.results()[0].status, OBS_STATUS_OK) << fresh.results()[0].message;
  const std::vector<test_support::S3Request> sent = server->journal(before);
  const auto aborts = requestsFor(sent, "DELETE", "uploadId");
  ASSERT_EQ(aborts.size(), 1u);
  EXPECT_EQ(aborts[0].query.at("uploadId"), saved->uploadId);
  EXPECT_EQ(requestsFor(sent, "POST", "uploads").size(), 1u);
  // All three parts go out again, although parts 1 and 2 had succeeded in the old upload: their
  // bytes belong to the former content.
  EXPECT_EQ(requestsFor(sent, "PUT", "partNumber").size(), 3u);
  EXPECT_EQ(server->object(kBucket, key), changed);
  EXPECT_FALSE(fileExists(checkpointPath));
}

// With no checkpoint nothing could resume the upload, so a failure must end in an abort, or the
// parts already stored would stay on the server. This is the opposite of the outcome with a
// checkpoint.
TEST_F(Upload, WithoutCheckpointAFailedUploadIsAborted) {
  const std::string key = "files/no-checkpoint.bin";
  const std::string path = writeFile(folder.file("plain.bin"), randomBytes(12u << 20, 13));
  obs_upload_file_configuration config = uploadConfig(path);
  config.enable_checkpoint = 0;

  server->holdUploadParts({2});
  TransferProbe probe;
  std::thread uploader([&] { upload(path, key, probe, &config); });
  ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
  server->release();
  uploader.join();

  ASSERT_EQ(probe.results().size(), 1u);
  EXPECT_NE(probe.results()[0].status, OBS_STATUS_OK);
  // One start and one abort show that the failed upload was neither restarted nor aborted twice.
  const auto started = requestsFor(server->journal(), "POST", "uploads");
  const auto aborts = requestsFor(server->journal(), "DELETE", "uploadId");
  ASSERT_EQ(started.size(), 1u);
  ASSERT_EQ(aborts.size(), 1u);
  EXPECT_FALSE(fileExists(uploadCheckpointPath(key, path)));
}

// Pauses an upload with one part stored and two in flight, then uploads again and checks that the
// second run continues the first.
TEST_F(Upload, PauseFlagStopsTheUploadAndKeepsItResumable) {
  const std::string key = "files/paused.bin";
  const std::string bytes = randomBytes(12u << 20, 17);
  const std::string path = writeFile(folder.file("paused.bin"), bytes);
  int pause = 0;
  // The configuration keeps the address of pause, so the variable has to outlive the upload; the
  // join below sees to that.
  obs_upload_file_configuration config = uploadConfig(path, &pause);

  server->holdUploadParts({2, 3});
  TransferProbe paused;
  std::thread uploader([&] { upload(path, key, paused, &config); });
  ASSERT_TRUE(waitUntil([&] {
    const auto saved = obs::decodeUploadCheckpoint(readFile(uploadCheckpointPath(key, path)));
    return server->heldCount() == 2 && saved && saved->etags.size() == 1;
  }));
  // Other threads read the flag while the upload runs, so it is stored atomically. Relaxed order
  // is enough because no other data is handed over with it.
  __atomic_store_n(&pause, 1, __ATOMIC_RELAXED);
  // Joining before the release proves that the pause itself ends the upload: the server is still
  // holding parts 2 and 3, so no answer to them can have done it.
  uploader.join();
  server->release();

  ASSERT_EQ(paused.results().size(), 1u);
  EXPECT_EQ(paused.results()[0].status, OBS_STATUS_PAUSED);
  EXPECT_EQ(paused.results()[0].parts[0].status, OBS_PART_SUCCEEDED);
  // A part cut off by the pause is reported as not started, not as failed, even though its request
  // had reached the server.
  EXPECT_EQ(paused.results()[0].parts[1].status, OBS_PART_NOT_STARTED);

  const size_t before = server->journal().size();
  TransferProbe resumed;
  // No configuration is passed this time, so the pause flag, still 1, plays no part in the second
  // run.
  upload(path, key, resumed);
  ASSERT_EQ(resumed.results().size(), 1u);
  EXPECT_EQ(resumed.results()[0].status, OBS_STATUS_OK);
  const std::vector<test_support::S3Request> sent = server->journal(before);
  std::set<std::string> parts;
  for (const auto& put : requestsFor(sent, "PUT", "partNumber")) {
    parts.insert(put.query.at("partNumber"));
  }
  EXPECT_EQ(parts, (std::set<std::string>{"2", "3"}));
  // No new start means the stored upload id was reused. The complete object then shows that part 1
  // came from the first run, since only parts 2 and 3 were sent now.
  EXPECT_TRUE(requestsFor(sent, "POST", "uploads").empty());
  EXPECT_EQ(server->object(kBucket, key), bytes);
}

// Server-side encryption is asked for once, when the upload starts; a security token goes, signed,
// on every request.
TEST_F(Upload, SendsEncryptionAndTokenHeadersAsAsked) {
  // 6 MiB is one full part of 5242880 bytes and a rest of 1048576, so two parts.
  const std::string path = writeFile(folder.file("secret.bin"), randomBytes(6u << 20, 19));
  options.bucket_options.security_token = "session-token-1";
  const obs_encryption_params encryption{OBS_ENCRYPTION_SERVER_MANAGED};
  const obs_upload_file_configuration config = uploadConfig(path);
  TransferProbe probe;
  const obs_upload_file_response_handler handler = probe.uploadHandler();
  // upload_file is called directly here to hand over the encryption parameters as its third
  // argument.
  upload_file(&options, "files/encrypted.bin", &encryption, &config, &serverCallback, &handler,
              probe.data());

  ASSERT_EQ(probe.results().size(), 1u);
  EXPECT_EQ(probe.results()[0].status, OBS_STATUS_OK) << probe.results()[0].message;
  const std::vector<test_support::S3Request> sent = server->journal();
  ASSERT_EQ(sent.size(), 4u);  // start, two parts, completion
  for (const auto& request : sent) {
    const bool starts = request.method == "POST" && request.hasQuery("uploads");
    EXPECT_EQ(request.headers.count("x-amz-server-side-encryption"), starts ? 1u : 0u);
    if (starts) {
      EXPECT_EQ(request.headers.at("x-amz-server-side-encryption"), "AES256");
    }
    EXPECT_EQ(request.headers.at("x-amz-security-token"), "session-token-1");
    // The authorization header lists the names of the signed headers, so finding the token's name
    // there shows that the signature covers it.
    EXPECT_NE(request.headers.at("authorization").find("x-amz-security-token"), std::string::npos);
  }
}

}  // namespace
}  // namespace obs_test
