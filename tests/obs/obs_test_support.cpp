/*
 * Runs the client's real file transfers against an S3 server started by the test itself, and
 * records what their callbacks report. The fixture sets up a private cache folder, the server, a
 * settings file that names it, and then the client, and takes them down in reverse. A transfer is
 * handed a probe's static callbacks with the probe's address as their data; each callback looks
 * that address up among the living probes before it writes to the probe under the probe's own
 * mutex. Tests read the records as copies, often while waitUntil polls them from another thread.
 */
#include "obs_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "checkpoint.h"
#include "hashing.h"

namespace obs_test {

namespace {

// Guards both the set and the count below. from() lets go of it before a callback takes the
// probe's own mutex, so the two are never held together.
std::mutex gProbesMutex;
// Kept as bare addresses, so a callback's data can be looked up without being dereferenced.
std::set<void*> gProbes;
// Only ever goes up, so it covers the whole run of the process and not a single test.
int gStray = 0;

}  // namespace

TempFolder::TempFolder() {
  // An array and not a pointer to a literal, as mkdtemp writes the chosen name over the X's.
  char pattern[] = "/tmp/obs-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports a failure instead of throwing, which would end the
  // process from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(_path, ignored);
}

// The same seed gives the same bytes on every platform: the generator's sequence is set by the C++
// standard, and the shifts take the low byte first whatever the machine's byte order. For 10 bytes
// it draws twice and uses two bytes of the second draw.
std::string randomBytes(size_t size, uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::string out(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t value = generator();
    for (size_t j = 0; j < 8 && i + j < size; ++j) out[i + j] = static_cast<char>(value >> (8 * j));
  }
  return out;
}

// Replaces a file already there and returns the path, so that a call can stand as another call's
// argument.
std::string writeFile(const std::string& path, const std::string& bytes, int mode) {
  const std::filesystem::path target(path);
  std::filesystem::create_directories(target.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  // Comes after the block has closed the stream, and sets the mode exactly, as chmod doesn't go
  // through the umask.
  chmod(path.c_str(), static_cast<mode_t>(mode));
  return path;
}

// A missing file reads as an empty string, just like an empty one; fileExists tells them apart.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string sha256Hex(const std::string& bytes) { return obs::toHex(obs::sha256(bytes)); }

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Asks once more after the deadline, so a condition met during the last sleep still counts, and
  // a time-out of 0 still gets one look.
  return condition();
}

TransferProbe::TransferProbe() {
  std::lock_guard lock(gProbesMutex);
  gProbes.insert(this);
}

TransferProbe::~TransferProbe() {
  std::lock_guard lock(gProbesMutex);
  gProbes.erase(this);
}

int TransferProbe::strayCallbacks() {
  std::lock_guard lock(gProbesMutex);
  return gStray;
}

// An address that isn't a living probe's, null included, is counted as stray and gives null, which
// each callback must check before using the probe.
TransferProbe* TransferProbe::from(void* data) {
  std::lock_guard lock(gProbesMutex);
  if (gProbes.count(data) == 0) {
    ++gStray;
    return nullptr;
  }
  return static_cast<TransferProbe*>(data);
}

obs_upload_file_response_handler TransferProbe::uploadHandler() {
  return {{onReply, onComplete}, onResult, onProgressCallback};
}

obs_download_file_response_handler TransferProbe::downloadHandler() {
  return {{onReply, onComplete}, onResult, onProgressCallback};
}

// This and the getters below return copies made under the lock, so a test can look while the
// transfer's threads are still adding.
std::vector<Progress> TransferProbe::progress() const {
  std::lock_guard lock(_mutex);
  return _progress;
}

std::vector<Result> TransferProbe::results() const {
  std::lock_guard lock(_mutex);
  return _results;
}

std::vector<obs_status> TransferProbe::completions() const {
  std::lock_guard lock(_mutex);
  return _completions;
}

std::vector<std::string> TransferProbe::errorTexts() const {
  std::lock_guard lock(_mutex);
  return _errorTexts;
}

int TransferProbe::replies() const {
  std::lock_guard lock(_mutex);
  return _replies;
}

std::vector<int> TransferProbe::replyStatuses() const {
  std::lock_guard lock(_mutex);
  return _replyStatuses;
}

// A stray reply gets OK as well and shows only in the stray count.
obs_status TransferProbe::onReply(const obs_response_properties* properties, void* data) {
  if (TransferProbe* probe = from(data)) {
    std::lock_guard lock(probe->_mutex);
    ++probe->_replies;
    probe->_replyStatuses.push_back(properties->http_status);
  }
  return OBS_STATUS_OK;
}

void TransferProbe::onComplete(obs_status status, const obs_error_details* error, void* data) {
  TransferProbe* probe = from(data);
  if (probe == nullptr) return;
  std::lock_guard lock(probe->_mutex);
  probe->_completions.push_back(status);
  if (error != nullptr) {
    // Null texts are left out, so an entry's position doesn't tell which field it came from: a
    // code and a request id without a message add two entries.
    for (const char* text : {error->code, error->message, error->request_id}) {
      if (text != nullptr) probe->_errorTexts.emplace_back(text);
    }
  }
}

void TransferProbe::onProgressCallback(double fraction, uint64_t transferred, uint64_t total,
                                       void* data) {
  TransferProbe* probe = from(data);
  if (probe == nullptr) return;
  const Progress event{fraction, transferred, total};
  {
    std::lock_guard lock(probe->_mutex);
    probe->_progress.push_back(event);
  }
  // Called after the lock is released, as the hook may call progress() or results(), which take
  // the same non-recursive mutex. The event is already recorded by then.
  if (probe->onProgress) probe->onProgress(event);
}

void TransferProbe::onResult(obs_status status, const char* message, int count,
                             const obs_file_part_info* parts, void* data) {
  TransferProbe* probe = from(data);
  if (probe == nullptr) return;
  std::lock_guard lock(probe->_mutex);
  probe->_results.push_back({status, message != nullptr ? message : "",
                             std::vector<obs_file_part_info>(parts, parts + count)});
}

void ObsFixture::SetUp() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // Remembered apart from the value, so that TearDown can tell an unset variable from one set to
  // nothing.
  _hadCache = cache != nullptr;
  if (cache != nullptr) _previousCache = cache;
  setenv("XDG_CACHE_HOME", folder.file("cache").c_str(), 1);

  server = std::make_unique<test_support::S3Server>(std::vector<std::string>{kBucket});
  const std::string ini =
      "[obs]\nendpoint = http://" + server->host() + "\nbucket = " + kBucket +
      "\nregion = us-east-1\naccess_key_id = " + test_support::S3Server::kAccessKey +
      "\nsecret_access_key = " + kSecret + "\n";
  const obs::SettingsResult read =
      obs::readClientSettings(writeFile(folder.file(obs::kSettingsFileName), ini, 0600));
  // A failed assertion here leaves SetUp and skips the test's body, but gtest still runs TearDown,
  // which puts the environment back.
  ASSERT_TRUE(read.settings) << read.error;
  settings = *read.settings;

  set_file_path_code(OBS_PATH_CODE_UNICODE);
  ASSERT_EQ(obs_initialize(OBS_INIT_ALL), OBS_STATUS_OK);
  ASSERT_EQ(initialize_break_point_lock(), OBS_STATUS_OK);
  init_obs_options(&options);
  settings.fill(options.bucket_options);
  init_put_properties(&putProperties);
  init_server_callback(&serverCallback);
}

void ObsFixture::TearDown() {
  deinitialize_break_point_lock();
  obs_deinitialize();
  server.reset();
  if (_hadCache) {
    setenv("XDG_CACHE_HOME", _previousCache.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

// The configuration borrows the path's characters and the fixture's put properties, so both must
// outlive it; a temporary string won't do. With parts of 5 MiB, a 6 MiB file goes as one of 5 MiB
// and one of 1 MiB.
obs_upload_file_configuration ObsFixture::uploadConfig(const std::string& path, int* pause) {
  obs_upload_file_configuration config{};
  config.upload_file = path.c_str();
  config.part_size = 5 * 1024 * 1024;
  config.checkpoint_file = nullptr;
  config.enable_checkpoint = 1;
  config.task_num = 9;
  config.pause_flag = pause;
  config.put_properties = &putProperties;
  return config;
}

obs_download_file_configuration ObsFixture::downloadConfig(const std::string& path, int* pause) {
  obs_download_file_configuration config{};
  config.download_file = path.c_str();
  config.part_size = 5 * 1024 * 1024;
  config.checkpoint_file = nullptr;
  config.enable_checkpoint = 1;
  config.task_num = 9;
  config.pause_flag = pause;
  return config;
}

void ObsFixture::upload(const std::string& path, const std::string& key, TransferProbe& probe,
                        const obs_upload_file_configuration* config) {
  const obs_upload_file_configuration defaults = uploadConfig(path);
  const obs_upload_file_response_handler handler = probe.uploadHandler();
  upload_file(&options, key.c_str(), nullptr, config != nullptr ? config : &defaults,
              &serverCallback, &handler, probe.data());
}

void ObsFixture::download(const std::string& key, const std::string& path, TransferProbe& probe,
                          const obs_download_file_configuration* config) {
  const obs_download_file_configuration defaults = downloadConfig(path);
  obs_get_conditions conditions;
  init_get_properties(&conditions);
  const obs_download_file_response_handler handler = probe.downloadHandler();
  download_file(&options, key.c_str(), nullptr, &conditions, nullptr,
                config != nullptr ? config : &defaults, &handler, probe.data());
}

bool ObsFixture::store(const std::string& key, const std::string& bytes) {
  TransferProbe probe;
  // The local file is named by the key's hash, so a key with slashes still makes one flat name,
  // and storing a key again overwrites its file.
  upload(writeFile(folder.file("stored/" + sha256Hex(key)), bytes), key, probe);
  const std::vector<Result> results = probe.results();
  return results.size() == 1 && results[0].status == OBS_STATUS_OK;
}

// Must be given the same key and path as the transfer, since the checkpoint's place is worked out
// from them.
std::string ObsFixture::uploadCheckpointPath(const std::string& key,
                                             const std::string& path) const {
  return obs::defaultCheckpointPath("upload", settings.host, kBucket, key, path);
}

std::string ObsFixture::downloadCheckpointPath(const std::string& key,
                                               const std::string& path) const {
  return obs::defaultCheckpointPath("download", settings.host, kBucket, key, path);
}

}  // namespace obs_test
