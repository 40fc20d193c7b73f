/*
 * Links a method channel to file transfers in both directions. A call is read into a
 * TransferRequest, starts an upload or download and is answered at once, so the reply tells only
 * whether the transfer started. Events go back through PostObsEvent, which invokes the channel on
 * the kThreadGlobalMisc thread. The channel and its client are globals under one mutex, set by
 * RegisterObsChannel and cleared by CloseObsChannel, which stops the transfers while the channel
 * still exists.
 */
#include "channels/obs_channel.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>

#include "channels/obs_client.h"
#include "channels/obs_transfers.h"
#include "channels/obs_upload_tasks.h"
#include "engine/messaging/method_channel.h"
#include "ui_framework/thread_manager.h"

namespace {

constexpr char kChannelName[] = "com.channel.obs.varno/methods";
constexpr char kUploadMethod[] = "BRIX_Oss_Upload_File";
constexpr char kDownloadMethod[] = "ObsDownloadFile";

// Guards the channel object: its replacement, handing events to it and the invocation itself.
std::mutex gOssChannelMutex;
// Null before registration and after closing; users check it under the mutex.
std::unique_ptr<engine::MethodChannel> gOssMethodChannel;
// Not owned: the handler and CloseObsChannel use this pointer, so the client must live until
// CloseObsChannel has returned.
ObsClient* gOssChannelClient = nullptr;  // the client whose transfers the channel starts

// One request's fields, or the problem that refuses it.
struct TransferRequest {
  std::string taskId;
  std::string filePath;
  std::string fileName;
  AutoUploadRecord autoUpload;
};

// Not derived from std::exception, so a handler for that type does not catch it;
// HandleObsMethodCall catches it by name.
class ArgumentProblem {
 public:
  explicit ArgumentProblem(std::string details) : details(std::move(details)) {}
  std::string details;
};

const engine::EncodableValue* Find(const engine::EncodableMap& arguments, const char* key) {
  const auto found = arguments.find(engine::EncodableValue(key));
  // A key sent with null counts as absent, so optional fields take their defaults and required
  // ones are refused.
  if (found == arguments.end() || found->second.IsNull()) return nullptr;
  return &found->second;
}

std::optional<std::string> OptionalText(const engine::EncodableMap& arguments, const char* key) {
  const engine::EncodableValue* value = Find(arguments, key);
  if (value == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(value)) return *text;
  throw ArgumentProblem(std::string(key) + " must be a string");
}

std::string RequiredText(const engine::EncodableMap& arguments, const char* key) {
  std::optional<std::string> text = OptionalText(arguments, key);
  // Only absence is refused here; an empty text passes.
  if (!text) throw ArgumentProblem(std::string(key) + " is required");
  return std::move(*text);
}

std::int32_t OptionalInt32(const engine::EncodableMap& arguments, const char* key) {
  const engine::EncodableValue* value = Find(arguments, key);
  // A missing number and a sent 0 look the same to the caller.
  if (value == nullptr) return 0;
  if (const auto* number = std::get_if<std::int32_t>(value)) return *number;
  throw ArgumentProblem(std::string(key) + " must be a 32-bit integer");
}

// Arguments that are not a map count as a map without keys.
TransferRequest ReadRequest(const engine::EncodableValue& arguments, bool upload) {
  static const engine::EncodableMap kNoKeys;
  const auto* map = std::get_if<engine::EncodableMap>(&arguments);
  const engine::EncodableMap& keys = map != nullptr ? *map : kNoKeys;
  TransferRequest request;
  request.filePath = RequiredText(keys, "filePath");
  request.fileName = RequiredText(keys, "fileName");
  // Without a "taskId", the fileName "x.png" also becomes the task id, so two such transfers of
  // one name share it. An empty "taskId" is kept as it is.
  request.taskId = OptionalText(keys, "taskId").value_or(request.fileName);
  // A download ignores these keys, so a wrong type in them does not refuse it.
  if (upload) {
    request.autoUpload.autoUpload = OptionalInt32(keys, "autoUpload");
    request.autoUpload.cloudId = OptionalText(keys, "cloudId").value_or(std::string());
    request.autoUpload.fileMd5 = OptionalText(keys, "fileMd5").value_or(std::string());
  }
  return request;
}

// The caller holds gOssChannelMutex and has checked that the channel is not null.
void InvokeLocked(const std::string& name, engine::EncodableMap map) {
  gOssMethodChannel->InvokeMethod(name, std::make_unique<engine::EncodableValue>(std::move(map)));
}

}  // namespace

void RegisterObsChannel(ObsClient* client, engine::BinaryMessenger* messenger) {
  auto channel = std::make_unique<engine::MethodChannel>(messenger, kChannelName);
  channel->SetMethodCallHandler(
      [client](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        HandleObsMethodCall(client, call, std::move(result));
      });
  std::lock_guard lock(gOssChannelMutex);
  gOssMethodChannel = std::move(channel);
  gOssChannelClient = client;
}

void CloseObsChannel() {
  // Only copied here, not cleared, as the channel has to stay usable while the transfers stop: a
  // callback that found it gone would get the exception from PostObsEvent.
  ObsClient* client = nullptr;
  {
    std::lock_guard lock(gOssChannelMutex);
    client = gOssChannelClient;
  }
  // Without the channel's mutex: the transfers' callbacks take it to hand their events over.
  if (client != nullptr) client->transfers.StopAll();
  // Takes the channel out of the global, so that its handler is removed and the object destroyed
  // after the mutex is released.
  std::unique_ptr<engine::MethodChannel> closing;
  {
    std::lock_guard lock(gOssChannelMutex);
    closing = std::move(gOssMethodChannel);
    gOssChannelClient = nullptr;
  }
  // No request reaches the handler, which holds the client, any more.
  if (closing) closing->SetMethodCallHandler(nullptr);
}

void HandleObsMethodCall(ObsClient* client, const engine::MethodCall& call,
                         std::unique_ptr<engine::MethodResult> result) {
  const std::string& method = call.method_name();
  const bool upload = method == kUploadMethod;
  // The upload flag also settles the rest of the function: past this test, a call that is not an
  // upload is a download.
  if (!upload && method != kDownloadMethod) {
    result->NotImplemented();
    return;
  }
  TransferRequest request;
  try {
    request = ReadRequest(*call.arguments(), upload);
  } catch (const ArgumentProblem& problem) {
    result->Error("-1", "arguments invalid", engine::EncodableValue(problem.details));
    return;
  }
  bool started = false;
  if (upload) {
    // In the table before the upload's thread starts, so its result always finds it.
    RecordAutoUpload(request.taskId, request.autoUpload);
    started = StartObsUpload(client, request.taskId, request.filePath, request.fileName);
  } else {
    started = StartObsDownload(client, request.taskId, request.filePath, request.fileName);
  }
  if (!started) {
    result->Error("-1", "transfer not started",
                  engine::EncodableValue("no thread could be started"));
    return;
  }
  // The reply repeats the method's name and does not wait for the transfer's outcome.
  result->Success(engine::EncodableValue(method));
}

void PostObsEvent(const std::string& name, engine::EncodableMap map) {
  if (name.empty()) return;
  // Held until the function returns, through the invocation or the posting. The mutex is not
  // recursive, so nothing that runs synchronously inside either may call PostObsEvent.
  std::lock_guard lock(gOssChannelMutex);
  if (!gOssMethodChannel) throw std::logic_error("gOssMethodChannel is nullptr");
  if (ui_framework::ThreadManager::CurrentThreadId() == ui_framework::kThreadGlobalMisc) {
    InvokeLocked(name, std::move(map));
    return;
  }
  // The task owns copies of what it needs, as the caller's arguments are gone when it runs. The
  // lambda is mutable so that the map can be moved on instead of copied.
  ui_framework::ThreadManager::PostTask(ui_framework::kThreadGlobalMisc,
                                        [name, map = std::move(map)]() mutable {
                                          std::lock_guard lock(gOssChannelMutex);
                                          // The channel may have been closed between posting and
                                          // running; the event is then dropped, not treated as an
                                          // error as above.
                                          if (gOssMethodChannel) InvokeLocked(name, std::move(map));
                                        });
}
