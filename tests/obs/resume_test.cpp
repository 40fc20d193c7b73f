// Interrupted transfers resume from their checkpoint with only the missing parts.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>
#include <thread>

#include "checkpoint.h"
#include "obs_test_support.h"

extern char** environ;

namespace obs_test {
namespace {

constexpr uint64_t kPart = 5242880;

using Resume = ObsFixture;

// The upload runs in a process of its own, which is killed once part 1 is in its checkpoint
// while parts 2 and 3 are on the wire; the next upload sends parts 2 and 3 only.
TEST_F(Resume, KilledUploadSendsOnlyTheMissingParts) {
  const std::string key = "files/killed.bin";
  const std::string bytes = randomBytes(12u << 20, 21);
  const std::string path = writeFile(folder.file("待上传/killed.bin"), bytes);
  const std::string checkpointPath = uploadCheckpointPath(key, path);
  const std::string ini = folder.file(obs::kSettingsFileName);

  server->holdUploadParts({2, 3});
  std::vector<std::string> args = {OBS_UPLOAD_CHILD, ini, path, key};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);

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

}  // namespace
}  // namespace obs_test
