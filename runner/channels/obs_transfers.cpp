/*
 * Runs blocking uploads and downloads of local files through the object-storage SDK, each on a
 * thread started by the client's transfer threads. A start call packs the request's three texts
 * into a descriptor; the thread's closure owns it, and the SDK hands its address back to the
 * callbacks as untyped data. The upload callbacks turn it into events for the UI application, the
 * final one joined with the auto-upload record of the task id, while a download's outcome is only
 * printed. All uploads share one progress tick, so they also share the spacing of progress events.
 */
#include "channels/obs_transfers.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <exception>

#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "channels/obs_upload_tasks.h"
#include "utils/print_message.h"

namespace {

constexpr std::uint64_t kPartSize = 5242880;
constexpr int kPartTasks = 9;
constexpr std::uint64_t kProgressIntervalMs = 200;

// The tick count of the last progress event sent, shared by all uploads; 0 at start.
std::atomic<std::uint64_t> gOssLastProgressTick{0};

// Milliseconds of a clock that changes to the system time do not touch, so setting the date back
// cannot hold up progress events.
std::uint64_t SteadyTickCount() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Read by the transfers' threads; set only while no transfer runs.
std::atomic<std::uint64_t (*)()> gTickCount{&SteadyTickCount};

// The loaded pointer needs no null check: it starts as the steady clock, and SetObsProgressClock
// swaps a null for that clock too.
std::uint64_t TickCount() { return gTickCount.load()(); }

// Restores the type and the const that were dropped when the address went to the SDK. Nothing
// checks the pointer, so only the address of an ObsTransferDescriptor may be given as callback
// data.
const ObsTransferDescriptor& DescriptorOf(void* data) {
  return *static_cast<const ObsTransferDescriptor*>(data);
}

// A missing key gives an empty text, so a misspelt key shows up as an empty field and not as an
// error.
std::string Field(const ObsTransferDescriptor& descriptor, const char* key) {
  const auto found = descriptor.find(key);
  return found == descriptor.end() ? std::string() : found->second;
}

// The part common to the progress and result events. Callers add their own keys with emplace,
// which keeps an existing entry, so a new key must differ from these three.
engine::EncodableMap EventOf(const ObsTransferDescriptor& descriptor) {
  return {{"taskId", Field(descriptor, "taskId")},
          {"filePath", Field(descriptor, "filePath")},
          {"fileName", Field(descriptor, "fileName")}};
}

// The SDK calls back on its own threads, where an escaping error would end the process.
void PostFromCallback(const char* name, engine::EncodableMap map) {
  // PostObsEvent throws std::logic_error while there is no channel. Caught here, that costs one
  // event and a log line, and the transfer itself goes on.
  try {
    PostObsEvent(name, std::move(map));
  } catch (const std::exception& error) {
    spdlog::error("{} not sent: {}", name, error.what());
  }
}

// Any status other than OK would tell the SDK to give up the request, so the reply's properties
// are accepted unread.
obs_status ContinueOnReply(const obs_response_properties*, void*) { return OBS_STATUS_OK; }

// Fills the handler's completion slot; the outcome is taken from the result callbacks instead.
void IgnoreCompletion(obs_status, const obs_error_details*, void*) {}

obs_options OptionsFor(const ObsClient* client) {
  obs_options options;
  init_obs_options(&options);
  // Set after init_obs_options, which would otherwise overwrite it. The copied context still
  // points at the texts in the client's settings, so the client must outlive the transfer.
  options.bucket_options = client->context;
  return options;
}

// 5 MiB parts, 9 of them at once, resumable from a checkpoint at the SDK's default place.
template <typename Configuration>
void UsePartsAndCheckpoint(Configuration& configuration) {
  // A template because the upload and download configurations are separate types that share these
  // four fields.
  configuration.part_size = kPartSize;
  configuration.checkpoint_file = nullptr;
  configuration.enable_checkpoint = 1;
  configuration.task_num = kPartTasks;
}

using Transfer = void (*)(ObsClient*, const ObsTransferDescriptor&, int*);

// On a thread of the client's transfers, which owns the descriptor; the thread is stopped and
// joined before the client goes.
bool StartThread(Transfer transfer, ObsClient* client, ObsTransferDescriptor descriptor) {
  // The descriptor moves into the closure, which lives as long as the work runs, so the address
  // given to the SDK stays valid for its callbacks. The client is held only as a plain pointer.
  return client->transfers.Start([transfer, client, descriptor = std::move(descriptor)](
                                     int* stopFlag) { transfer(client, descriptor, stopFlag); });
}

ObsTransferDescriptor DescriptorFor(const std::string& taskId, const std::string& filePath,
                                    const std::string& fileName) {
  return {{"taskId", taskId}, {"filePath", filePath}, {"fileName", fileName}};
}

}  // namespace

// True means only that a thread was started; how the upload went comes later through
// OnObsUploadResult.
bool StartObsUpload(ObsClient* client, const std::string& taskId, const std::string& filePath,
                    const std::string& fileName) {
  return StartThread(&UploadToObs, client, DescriptorFor(taskId, filePath, fileName));
}

bool StartObsDownload(ObsClient* client, const std::string& taskId, const std::string& filePath,
                      const std::string& fileName) {
  return StartThread(&DownloadFromObs, client, DescriptorFor(taskId, filePath, fileName));
}

void UploadToObs(ObsClient* client, const ObsTransferDescriptor& descriptor, int* stopFlag) {
  const obs_options options = OptionsFor(client);
  obs_put_properties putProperties;
  init_put_properties(&putProperties);
  // Local paths are UTF-8 on this platform, as the request carries them.
  const std::string filePath = Field(descriptor, "filePath");
  const std::string key = Field(descriptor, "fileName");
  obs_upload_file_configuration configuration{};
  // Points into the local filePath, which lives until upload_file returns. Taking c_str() from the
  // temporary that Field returns would leave a dangling pointer.
  configuration.upload_file = filePath.c_str();
  UsePartsAndCheckpoint(configuration);
  // The flag belongs to the transfer's entry in ObsTransferThreads; StopAll sets it to 1 from
  // another thread while upload_file is still blocking this one.
  configuration.pause_flag = stopFlag;
  configuration.put_properties = &putProperties;
  obs_server_callback serverCallback;
  init_server_callback(&serverCallback);
  const obs_upload_file_response_handler handler{
      {&ContinueOnReply, &IgnoreCompletion}, &OnObsUploadResult, &OnObsUploadProgress};
  // The const_cast only satisfies the SDK's void pointer; the callbacks read the descriptor
  // through DescriptorOf and never change it.
  upload_file(&options, key.c_str(), nullptr, &configuration, &serverCallback, &handler,
              const_cast<ObsTransferDescriptor*>(&descriptor));
}

void DownloadFromObs(ObsClient* client, const ObsTransferDescriptor& descriptor, int* stopFlag) {
  const obs_options options = OptionsFor(client);
  obs_get_conditions conditions;
  init_get_properties(&conditions);
  const std::string filePath = Field(descriptor, "filePath");
  const std::string key = Field(descriptor, "fileName");
  obs_download_file_configuration configuration{};
  configuration.download_file = filePath.c_str();
  UsePartsAndCheckpoint(configuration);
  configuration.pause_flag = stopFlag;
  // The null is the progress slot: a download reports no progress.
  const obs_download_file_response_handler handler{
      {&ContinueOnReply, &IgnoreCompletion}, &OnObsDownloadResult, nullptr};
  download_file(&options, key.c_str(), nullptr, &conditions, nullptr, &configuration, &handler,
                const_cast<ObsTransferDescriptor*>(&descriptor));
}

void SetObsProgressClock(std::uint64_t (*tickCount)()) {
  gTickCount.store(tickCount != nullptr ? tickCount : &SteadyTickCount);
  // With 0 as the last tick, a test clock must reach 200 before an event passes: at 150 it is held
  // back, at 200 it is sent.
  gOssLastProgressTick.store(0);
}

void OnObsUploadProgress(double, std::uint64_t uploadedSize, std::uint64_t totalSize,
                         void* descriptor) {
  const std::uint64_t now = TickCount();
  // With the last event at 1000, a call at 1150 is dropped and one at 1200 is sent. Dropped
  // progress is not kept for later, so the final sizes may never be reported; the end of an upload
  // shows only in "OnUploadResult".
  if (now - gOssLastProgressTick.load() < kProgressIntervalMs) return;
  engine::EncodableMap event = EventOf(DescriptorOf(descriptor));
  event.emplace("totalSize", static_cast<std::int64_t>(totalSize));
  event.emplace("transferredSize", static_cast<std::int64_t>(uploadedSize));
  PostFromCallback("OnUploadProgress", std::move(event));
  // Reached even when sending failed, since PostFromCallback catches the error, so a failing
  // channel is also tried only at this spacing.
  gOssLastProgressTick.store(now);
}

void OnObsUploadResult(obs_status status, const char* resultMessage, int, const obs_file_part_info*,
                       void* descriptor) {
  // Only stopping the transfers pauses one: the runner is closing with the application, and
  // the checkpoint lets the next run carry on.
  if (status == OBS_STATUS_PAUSED) return;
  const ObsTransferDescriptor& transfer = DescriptorOf(descriptor);
  // Looked up at the end of the upload, not carried in the descriptor. An unknown task id yields
  // the defaults, so the three auto-upload keys are present in every result event.
  const AutoUploadRecord record = FindAutoUpload(Field(transfer, "taskId"));
  engine::EncodableMap event = EventOf(transfer);
  event.emplace("status", static_cast<std::int32_t>(status));
  // Building a std::string from a null pointer is undefined, so a missing message becomes an empty
  // text.
  event.emplace("message", std::string(resultMessage != nullptr ? resultMessage : ""));
  event.emplace("autoUploadStatus", static_cast<std::int64_t>(record.autoUpload));
  event.emplace("autoUploadCloudId", record.cloudId);
  event.emplace("autoUploadFileMd5", record.fileMd5);
  PostFromCallback("OnUploadResult", std::move(event));
}

void OnObsDownloadResult(obs_status status, const char* resultMessage, int partCount,
                         const obs_file_part_info* partInfo, void*) {
  PrintMessage("status return is %d(%s)\n", static_cast<int>(status), obs_get_status_name(status));
  // Printed through "%s" so that percent signs in the message are not taken for format directives.
  PrintMessage("%s", resultMessage != nullptr ? resultMessage : "");
  PrintMessage("partCount[%d]\n", partCount);
  // A null part list skips the loop even when partCount is above zero.
  for (int i = 0; partInfo != nullptr && i < partCount; ++i) {
    PrintMessage("partNum[%d],startByte[%llu],partSize[%llu],status[%d]\n", partInfo[i].part_num,
                 static_cast<unsigned long long>(partInfo[i].start_byte),
                 static_cast<unsigned long long>(partInfo[i].part_size),
                 static_cast<int>(partInfo[i].status));
  }
}
