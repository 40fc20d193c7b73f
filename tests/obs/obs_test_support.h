#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obs_sdk.h"
#include "obs_settings.h"
#include "s3_server.h"

namespace obs_test {

// The part size transfers use unless told otherwise (5 MiB).
inline constexpr uint64_t kPart = 5242880;

// A temporary folder removed with its content when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return _path; }
  std::string file(const std::string& relative) const { return _path + "/" + relative; }

 private:
  std::string _path;
};

std::string randomBytes(size_t size, uint64_t seed);
// Writes the bytes (creating parent folders) and returns the path.
std::string writeFile(const std::string& path, const std::string& bytes, int mode = 0644);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
std::string sha256Hex(const std::string& bytes);
// Polls until the condition holds; false after the timeout.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

struct Progress {
  double fraction;
  uint64_t transferred;
  uint64_t total;
};

struct Result {
  obs_status status;
  std::string message;
  std::vector<obs_file_part_info> parts;
};

// Records every callback of one transfer and checks that each one got this probe as its data.
class TransferProbe {
 public:
  TransferProbe();
  ~TransferProbe();

  obs_upload_file_response_handler uploadHandler();
  obs_download_file_response_handler downloadHandler();
  void* data() { return this; }

  std::vector<Progress> progress() const;
  std::vector<Result> results() const;
  std::vector<obs_status> completions() const;
  std::vector<std::string> errorTexts() const;  // completion details: code, message, request id
  int replies() const;
  std::vector<int> replyStatuses() const;  // the HTTP status of each reply, in order
  // Callbacks that arrived with callback data other than a live probe, over all probes.
  static int strayCallbacks();

  // Runs on every progress callback (on the transfer's threads).
  std::function<void(const Progress&)> onProgress;

 private:
  static TransferProbe* from(void* data);
  static obs_status onReply(const obs_response_properties* properties, void* data);
  static void onComplete(obs_status status, const obs_error_details* error, void* data);
  static void onProgressCallback(double fraction, uint64_t transferred, uint64_t total, void* data);
  static void onResult(obs_status status, const char* message, int count,
                       const obs_file_part_info* parts, void* data);

  mutable std::mutex _mutex;
  std::vector<Progress> _progress;
  std::vector<Result> _results;
  std::vector<obs_status> _completions;
  std::vector<std::string> _errorTexts;
  int _replies = 0;
  std::vector<int> _replyStatuses;
};

// Each test: a fresh loopback S3 server with the bucket "test-bucket", an "obs.ini" for it
// (mode 0600) read back into the client's settings, the client initialised, and the default
// checkpoint folder inside a temporary cache folder.
class ObsFixture : public testing::Test {
 protected:
  static constexpr const char* kBucket = "test-bucket";
  static constexpr const char* kSecret = "wJalrXUtnFEMIK7MDENGbPxRfiCYsecretKEY01";

  void SetUp() override;
  void TearDown() override;

  // The runner's upload configuration: 5 MiB parts, checkpoint on at its default place,
  // 9 part tasks, an unset pause flag.
  obs_upload_file_configuration uploadConfig(const std::string& path, int* pause = nullptr);
  obs_download_file_configuration downloadConfig(const std::string& path, int* pause = nullptr);

  void upload(const std::string& path, const std::string& key, TransferProbe& probe,
              const obs_upload_file_configuration* config = nullptr);
  void download(const std::string& key, const std::string& path, TransferProbe& probe,
                const obs_download_file_configuration* config = nullptr);

  // Stores the bytes under the key with an upload; true when it succeeded.
  bool store(const std::string& key, const std::string& bytes);

  std::string uploadCheckpointPath(const std::string& key, const std::string& path) const;
  std::string downloadCheckpointPath(const std::string& key, const std::string& path) const;

  std::unique_ptr<test_support::S3Server> server;
  TempFolder folder;
  obs::ClientSettings settings;
  obs_options options{};
  obs_put_properties putProperties{};
  obs_server_callback serverCallback{};

 private:
  std::string _previousCache;
  bool _hadCache = false;
};

}  // namespace obs_test
