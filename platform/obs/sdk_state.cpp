/*
 * Keeps the process-wide counts that decide when libcurl is set up and torn down, and the set of
 * checkpoint paths in use. Initialisations and running transfers are counted separately, and
 * libcurl is cleaned up by whichever of the two reaches zero last. One mutex guards all of this
 * state, so each check and the change that follows it happen as one step.
 */
#include "sdk_state.h"

#include <curl/curl.h>

#include <mutex>
#include <set>

#include "obs_sdk.h"

namespace obs {

namespace {

struct GlobalState {
  std::mutex mutex;
  int initCount = 0;
  int activeTransfers = 0;
  bool curlReady = false;
  obs_path_code pathCode = OBS_PATH_CODE_UNICODE;
  bool checkpointLock = false;
  std::set<std::string> claimedCheckpoints;
};

GlobalState& state() {
  // Built on first use, which C++ makes thread-safe, so it does not depend on the order in which
  // other static objects are constructed.
  static GlobalState instance;
  return instance;
}

}  // namespace

bool SdkUse::acquire() {
  GlobalState& global = state();
  std::lock_guard lock(global.mutex);
  // A repeated call on the same object must not count twice, since the destructor subtracts only
  // once.
  if (_held) return true;
  if (global.initCount == 0) return false;
  ++global.activeTransfers;
  _held = true;
  return true;
}

SdkUse::~SdkUse() {
  if (!_held) return;
  GlobalState& global = state();
  std::lock_guard lock(global.mutex);
  // With initCount still above zero the client remains in use and libcurl stays. After a
  // deinitialisation during two transfers, the second one to end does the cleanup.
  if (--global.activeTransfers == 0 && global.initCount == 0 && global.curlReady) {
    curl_global_cleanup();
    global.curlReady = false;
  }
}

CheckpointClaim CheckpointClaim::claim(const std::string& path) {
  GlobalState& global = state();
  std::lock_guard lock(global.mutex);
  // The insert is both test and claim: its second value is false when the path is already in the
  // set. Paths are compared as text, so two spellings of one file count as different.
  if (path.empty() || !global.checkpointLock || !global.claimedCheckpoints.insert(path).second) {
    return CheckpointClaim();
  }
  return CheckpointClaim(path);
}

CheckpointClaim::~CheckpointClaim() { release(); }

CheckpointClaim::CheckpointClaim(CheckpointClaim&& other) noexcept : _path(std::move(other._path)) {
  // A moved-from string may still hold text, and a path left here would make the other object's
  // destructor give up the claim that now belongs to this one.
  other._path.clear();
}

CheckpointClaim& CheckpointClaim::operator=(CheckpointClaim&& other) noexcept {
  if (this != &other) {
    // The claim held so far is given up first; overwriting its path would leave it in the set for
    // good.
    release();
    _path = std::move(other._path);
    other._path.clear();
  }
  return *this;
}

void CheckpointClaim::release() {
  if (_path.empty()) return;
  GlobalState& global = state();
  std::lock_guard lock(global.mutex);
  global.claimedCheckpoints.erase(_path);
  _path.clear();
}

}  // namespace obs

using obs::state;

extern "C" {

void set_file_path_code(obs_path_code code) {
  if (code != OBS_PATH_CODE_ANSI && code != OBS_PATH_CODE_UNICODE) return;
  std::lock_guard lock(state().mutex);
  state().pathCode = code;
}

obs_status obs_initialize(int init_flags) {
  if (init_flags != OBS_INIT_ALL) return OBS_STATUS_INVALID_ARGUMENT;
  std::lock_guard lock(state().mutex);
  // libcurl may still be ready from an earlier initialisation whose transfers are running; it is
  // then taken over and not set up twice.
  if (!state().curlReady) {
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return OBS_STATUS_NOT_INITIALIZED;
    state().curlReady = true;
  }
  ++state().initCount;
  return OBS_STATUS_OK;
}

void obs_deinitialize(void) {
  std::lock_guard lock(state().mutex);
  if (state().initCount == 0) return;
  // While transfers run, only the count drops, and the last SdkUse to end does the cleanup.
  if (--state().initCount == 0 && state().activeTransfers == 0) {
    curl_global_cleanup();
    state().curlReady = false;
  }
}

obs_status initialize_break_point_lock(void) {
  std::lock_guard lock(state().mutex);
  state().checkpointLock = true;
  return OBS_STATUS_OK;
}

void deinitialize_break_point_lock(void) {
  std::lock_guard lock(state().mutex);
  // Claims already held stay in the set until their owners release them; only new claims are
  // refused.
  state().checkpointLock = false;
}

void init_obs_options(obs_options* options) {
  if (options != nullptr) *options = obs_options{};
}

void init_put_properties(obs_put_properties* properties) {
  if (properties != nullptr) *properties = obs_put_properties{};
}

void init_get_properties(obs_get_conditions* conditions) {
  if (conditions != nullptr) *conditions = obs_get_conditions{};
}

void init_server_callback(obs_server_callback* callback) {
  if (callback != nullptr) *callback = obs_server_callback{};
}

}  // extern "C"
