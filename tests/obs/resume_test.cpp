// Interrupted transfers resume from their checkpoint with only the missing parts; parts cut off
// by a pause are not reported as replies; a checkpoint of an upload the service no longer holds
// is dropped and the file sent anew.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <set>
#include <thread>

#include "checkpoint.h"
#include "obs_test_support.h"
#include "tied_child.h"

namespace obs_test {
namespace {

using Resume = ObsFixture;

class Interrupted : public ObsFixture {
 protected:
  // Uploads `path` until part 1 is in the checkpoint and parts 2 and 3 are on the wire, their
  // bodies moving, then pauses it; returns the checkpoint it left.
  std::optional<obs::UploadCheckpoint> pauseMidway(const std::string& path, const std::string& key,
                                                   TransferProbe& probe) {
    const std::string checkpointPath = uploadCheckpointPath(key, path);
    int pause = 0;
    const obs_upload_file_configuration config = uploadConfig(path, &pause);
    server->holdUploadParts({2, 3});
    std::thread uploader([&] { upload(path, key, probe, &config); });
    const bool midway = waitUntil([&] {
      const auto saved = obs::decodeUploadCheckpoint(readFile(checkpointPath));
      const std::vector<Progress> progress = probe.progress();
      return server->heldCount() == 2 && saved && saved->etags.size() == 1 && !progress.empty() &&
             progress.back().transferred > kPart;
    });
    __atomic_store_n(&pause, 1, __ATOMIC_RELAXED);
    uploader.join();
    server->release();
    if (!midway) return std::nullopt;
    return obs::decodeUploadCheckpoint(readFile(checkpointPath));
  }
};

// The upload runs in a process of its own, which is killed once part 1 is in its checkpoint
// while parts 2 and 3 are on the wire; the next upload sends parts 2 and 3 only.
TEST_F(Resume, KilledUploadSendsOnlyTheMissingParts) {
  const std::string key = "files/killed.bin";
  const std::string bytes = randomBytes(12u << 20, 21);
  const std::string path = writeFile(folder.file("待上传/killed.bin"), bytes);
  const std::string checkpointPath = uploadCheckpointPath(key, path);
  const std::string ini = folder.file(obs::kSettingsFileName);

  server->holdUploadParts({2, 3});
  // The uploader ends with the test process, should that end first.
  test_support::ChildStart uploader;
  uploader.argv = {OBS_UPLOAD_CHILD, ini, path, key};
  const pid_t child = test_support::startTiedChild(uploader);
  ASSERT_GT(child, 0);

  std::optional<obs::UploadCheckpoint> saved;
  const bool partOneSaved = waitUntil([&] {
    saved = obs::decodeUploadCheckpoint(readFile(checkpointPath));
    return server->heldCount() == 2 && saved && saved->etags.size() == 1;
  });
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(partOneSaved);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(saved->etags.count(1), 1u);
  server->release();
  EXPECT_FALSE(server->object(kBucket, key));

  const size_t before = server->journal().size();
  TransferProbe probe;
  upload(path, key, probe);

  ASSERT_EQ(probe.results().size(), 1u);
  const Result result = probe.results()[0];
  EXPECT_EQ(result.status, OBS_STATUS_OK) << result.message;
  ASSERT_EQ(result.parts.size(), 3u);
  for (const auto& part : result.parts) EXPECT_EQ(part.status, OBS_PART_SUCCEEDED);
  const std::vector<Progress> progress = probe.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_GE(progress.front().transferred, kPart);  // part 1 counts as done from the start
  EXPECT_EQ(progress.back().transferred, bytes.size());

  std::set<std::string> partsSent;
  bool restarted = false;
  for (const auto& request : server->journal(before)) {
    if (request.method == "PUT" && request.hasQuery("partNumber")) {
      partsSent.insert(request.query.at("partNumber"));
      EXPECT_EQ(request.query.at("uploadId"), saved->uploadId);
    }
    restarted = restarted || (request.method == "POST" && request.hasQuery("uploads"));
  }
  EXPECT_EQ(partsSent, (std::set<std::string>{"2", "3"}));
  EXPECT_FALSE(restarted);
  EXPECT_EQ(server->object(kBucket, key), bytes);
  EXPECT_FALSE(fileExists(checkpointPath));
}

// A download paused while parts 2 and 3 are on the wire keeps part 1 in its checkpoint and
// fetches only parts 2 and 3 the next time.
TEST_F(Resume, PausedDownloadFetchesOnlyTheMissingParts) {
  const std::string key = "files/download.bin";
  const std::string bytes = randomBytes(12u << 20, 23);
  ASSERT_TRUE(store(key, bytes));

  const std::string target = folder.file("下载/copy.bin");
  writeFile(folder.file("下载/placeholder"), "");
  const std::string checkpointPath = downloadCheckpointPath(key, target);
  int pause = 0;
  const obs_download_file_configuration config = downloadConfig(target, &pause);
  server->holdRangesFrom({kPart, 2 * kPart});
  TransferProbe paused;
  std::thread downloader([&] { download(key, target, paused, &config); });
  const bool partOneSaved = waitUntil([&] {
    const auto saved = obs::decodeDownloadCheckpoint(readFile(checkpointPath));
    return server->heldCount() == 2 && saved && saved->parts == std::set<int>{1};
  });
  __atomic_store_n(&pause, 1, __ATOMIC_RELAXED);
  downloader.join();
  server->release();
  ASSERT_TRUE(partOneSaved);

  ASSERT_EQ(paused.results().size(), 1u);
  EXPECT_EQ(paused.results()[0].status, OBS_STATUS_PAUSED);
  EXPECT_FALSE(fileExists(target));
  EXPECT_TRUE(fileExists(target + ".obsdownload"));

  const size_t before = server->journal().size();
  TransferProbe resumed;
  download(key, target, resumed);

  ASSERT_EQ(resumed.results().size(), 1u);
  EXPECT_EQ(resumed.results()[0].status, OBS_STATUS_OK) << resumed.results()[0].message;
  std::set<std::string> ranges;
  for (const auto& request : server->journal(before)) {
    if (request.method == "GET") ranges.insert(request.headers.at("range"));
  }
  EXPECT_EQ(ranges, (std::set<std::string>{"bytes=5242880-10485759", "bytes=10485760-12582911"}));
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_FALSE(fileExists(target + ".obsdownload"));
  EXPECT_FALSE(fileExists(checkpointPath));
}

// The service has answered "100 Continue" to parts 2 and 3 when the pause cuts them off: that
// interim answer is no reply, so the reply callback hears only of the upload's start and part 1.
TEST_F(Interrupted, PartsCutOffByAPauseAreNotReportedAsReplies) {
  const std::string key = "files/paused.bin";
  const std::string path = writeFile(folder.file("paused.bin"), randomBytes(12u << 20, 25));
  TransferProbe probe;
  ASSERT_TRUE(pauseMidway(path, key, probe));

  ASSERT_EQ(probe.results().size(), 1u);
  const Result result = probe.results()[0];
  EXPECT_EQ(result.status, OBS_STATUS_PAUSED) << result.message;
  EXPECT_EQ(probe.replyStatuses(), (std::vector<int>{200, 200}));
  ASSERT_EQ(result.parts.size(), 3u);
  const obs_part_status expected[] = {OBS_PART_SUCCEEDED, OBS_PART_NOT_STARTED,
                                      OBS_PART_NOT_STARTED};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(result.parts[i].status, expected[i]) << "part " << i + 1;
  EXPECT_EQ(probe.completions(), std::vector<obs_status>{OBS_STATUS_PAUSED});
}

// A checkpoint whose upload the service no longer holds cannot be resumed: the upload drops it,
// starts one new multipart upload and stores the file.
TEST_F(Interrupted, AnUploadTheServiceNoLongerHoldsIsStartedAnew) {
  const struct {
    const char* name;
    bool abortOnTheService;  // else the checkpoint names an upload id the service never gave
  } cases[] = {
      {"aborted on the service while parts 2 and 3 were missing", true},
      {"unknown to the service, every part in the checkpoint", false},
  };
  unsigned seed = 27;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "files/lost-" + std::to_string(seed) + ".bin";
    const std::string bytes = randomBytes(12u << 20, seed++);
    const std::string path = writeFile(folder.file("lost.bin"), bytes);
    const std::string checkpointPath = uploadCheckpointPath(key, path);
    TransferProbe paused;
    std::optional<obs::UploadCheckpoint> saved = pauseMidway(path, key, paused);
    ASSERT_TRUE(saved);
    if (c.abortOnTheService) {
      ASSERT_TRUE(server->abortUpload(kBucket, key, saved->uploadId));
    } else {
      saved->uploadId = "0123456789abcdef0123456789abcdef";
      for (int part = 2; part <= 3; ++part) saved->etags[part] = saved->etags.at(1);
      writeFile(checkpointPath, obs::encodeCheckpoint(*saved));
    }
    const std::string deadUpload = saved->uploadId;

    const size_t before = server->journal().size();
    TransferProbe probe;
    upload(path, key, probe);

    ASSERT_EQ(probe.results().size(), 1u);
    const Result result = probe.results()[0];
    EXPECT_EQ(result.status, OBS_STATUS_OK) << result.message;
    EXPECT_EQ(sha256Hex(server->object(kBucket, key).value_or("")), sha256Hex(bytes));
    EXPECT_FALSE(fileExists(checkpointPath));
    int started = 0;
    std::set<std::string> freshParts;
    std::string completedUpload;
    for (const auto& request : server->journal(before)) {
      if (request.method == "POST" && request.hasQuery("uploads")) ++started;
      if (request.method == "PUT" && request.hasQuery("partNumber") &&
          request.query.at("uploadId") != deadUpload) {
        freshParts.insert(request.query.at("partNumber"));
      }
      if (request.method == "POST" && request.hasQuery("uploadId")) {
        completedUpload = request.query.at("uploadId");
      }
    }
    EXPECT_EQ(started, 1) << "one new multipart upload";
    EXPECT_EQ(freshParts, (std::set<std::string>{"1", "2", "3"}));
    EXPECT_NE(completedUpload, deadUpload);
    EXPECT_FALSE(completedUpload.empty());
  }
}

}  // namespace
}  // namespace obs_test
