#include "channels/obs_client.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

#include "utils/app_path.h"

namespace {

// Owns the client; its destruction at the process's ordinary exit ends the SDK's use.
class ClientHolder {
 public:
  ~ClientHolder() { Close(); }

  void Close() {
    std::unique_ptr<ObsClient> closing;
    {
      std::lock_guard lock(mutex);
      closing = std::move(client);
    }
    if (!closing) return;
    // No transfer may outlive the texts and the SDK state it uses.
    closing->transfers.StopAll();
    deinitialize_break_point_lock();
    obs_deinitialize();
  }

  std::mutex mutex;
  std::unique_ptr<ObsClient> client;
};

ClientHolder& Holder() {
  static ClientHolder holder;
  return holder;
}

}  // namespace

ObsClient* GetObsClient() {
  ClientHolder& holder = Holder();
  std::lock_guard lock(holder.mutex);
  if (!holder.client) {
    set_file_path_code(OBS_PATH_CODE_UNICODE);
    obs_initialize(OBS_INIT_ALL);
    initialize_break_point_lock();
    auto client = std::make_unique<ObsClient>();
    const obs::SettingsResult read =
        obs::readClientSettings(MakeAppPath({obs::kSettingsFileName}, false));
    if (read.settings) {
      client->settings = *read.settings;
      client->settings.fill(client->context);
    } else {
      spdlog::error("Object storage is not configured: {}", read.error);
    }
    holder.client = std::move(client);
  }
  return holder.client.get();
}

void CloseObsClient() { Holder().Close(); }
