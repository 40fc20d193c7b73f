#include "commons/native/windows_obs_channel.h"

#include <algorithm>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/apk_lookup.h"
#include "commons/native/channel_arguments.h"
#include "commons/native/cloud_disk_tools.h"
#include "commons/native/failure_kind.h"
#include "commons/native/native_messenger.h"
#include "commons/native/native_services.h"
#include "commons/native/transfer_data_services.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/varno_dialog.h"

namespace {

constexpr char kChannelName[] = "com.channel.obs.varno/methods";

// The transfer list, none while the provider reference is not set.
TransferDataServices* transfers() { return native_services::transferData(); }

// Bytes to KiB, halves away from zero.
std::int64_t kibibytes(std::int64_t bytes) {
  return bytes >= 0 ? (bytes + 512) / 1024 : -((-bytes + 512) / 1024);
}

engine::EncodableValue text(const QString& value) { return value.toStdString(); }

QCoro::Task<void> onUploadProgress(engine::EncodableValue arguments) {
  if (TransferDataServices* list = transfers()) {
    list->onUploadProgress(channel_arguments::toJson(arguments));
  }
  co_return;
}

// Whether `list` holds the task `taskId` (a queued record's fileName).
bool holdsTask(const TransferDataServices& list, const QString& taskId) {
  const std::vector<FileChannel> queued = list.uploadFileList();
  return std::any_of(queued.begin(), queued.end(),
                     [&taskId](const FileChannel& task) { return task.fileName == taskId; });
}

// Whether the transfer list holds the task of a result event; without the list (no provider
// reference) every task counts as held. Read without failing: the list handles a malformed event.
bool listsTask(const engine::EncodableValue& arguments) {
  TransferDataServices* list = transfers();
  if (list == nullptr) return true;
  const auto* map = std::get_if<engine::EncodableMap>(&arguments);
  const engine::EncodableValue* taskId = map ? channel_arguments::find(*map, "taskId") : nullptr;
  const auto* text = taskId ? std::get_if<std::string>(taskId) : nullptr;
  return text != nullptr && holdsTask(*list, QString::fromStdString(*text));
}

void onDownloadProgress(const engine::EncodableValue& arguments) {
  try {
    if (TransferDataServices* list = transfers()) {
      list->onDownloadProgress(channel_arguments::toJson(arguments));
    }
  } catch (...) {
    // Nothing is downloaded through the application; whatever arrives is dropped.
  }
}

}  // namespace

WindowsObsChannel& WindowsObsChannel::instance() {
  static WindowsObsChannel* channel = new WindowsObsChannel;  // lives as long as the app
  return *channel;
}

WindowsObsChannel::WindowsObsChannel() : _methodChannel(&native_messenger::get(), kChannelName) {
  _methodChannel.setMethodCallHandler(
      [](engine::MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<UploadOutcome> WindowsObsChannel::uploadFile(QString filePath, QString appName,
                                                         QString fileMd5, QString extension,
                                                         std::int64_t fileSize,
                                                         std::int64_t autoUpload, QString cloudId,
                                                         FlowSession flow) {
  std::exception_ptr failure;
  try {
    auto sending =
        queueAndSend(std::move(filePath), std::move(appName), std::move(fileMd5),
                     std::move(extension), fileSize, autoUpload, std::move(cloudId), flow);
    co_await std::move(sending);
  } catch (const std::exception& error) {
    if (isProgrammingError(error)) throw;
    failure = std::current_exception();
  }
  co_return UploadOutcome{failure};
}

QCoro::Task<void> WindowsObsChannel::queueAndSend(QString filePath, QString appName,
                                                  QString fileMd5, QString extension,
                                                  std::int64_t fileSize, std::int64_t autoUpload,
                                                  QString cloudId, FlowSession flow) {
  flow.check();
  const QString md5Name = fileMd5 + extension;
  const QString taskId = _folder + QLatin1Char('/') + md5Name;
  if (TransferDataServices* list = transfers(); list != nullptr && holdsTask(*list, taskId)) {
    co_return;
  }

  std::int64_t fileType = 2;
  std::optional<ApkFacts> apk;
  if (apk_lookup::isApk(extension)) {
    auto lookup = apk_lookup::findTool();
    const std::optional<QString> tool = co_await std::move(lookup);
    flow.check();
    if (!tool) {
      VarnoDialog::showToast(QStringLiteral("未找到APK解析工具"), false);
      throw std::runtime_error("aapt not found");
    }
    auto parsing = CloudDiskTools::installed()->parseApk(*tool, filePath);
    apk = co_await std::move(parsing);
    flow.check();
    fileType = 1;  // an app also when the tool reads nothing from it, as the instant save has it
  } else if (apk_lookup::isImage(extension)) {
    fileType = 3;
  }

  FileChannel record{
      .filePath = filePath,
      .fileMd5 = fileMd5,
      .md5Name = md5Name,
      .fileName = taskId,
      .appName = appName,
      .versionCode = apk ? apk_lookup::versionCode(apk->versionCode) : std::nullopt,
      .versionName = apk ? apk->versionName : std::nullopt,
      .package = apk ? std::optional<QString>(apk->name) : std::nullopt,
      .fileUrl = Global::fileHost + taskId,
      .fileSize = fileSize,
      .storage = kibibytes(fileSize),
      .fileType = fileType,
  };
  if (TransferDataServices* list = transfers()) {
    auto adding = list->addUploadTask(std::move(record));
    co_await std::move(adding);
  }

  // The packed copy is written off the UI thread: the session may have ended meanwhile, and the
  // end's clearing of the transfer list leaves nothing of the task to upload.
  flow.check();
  std::vector<FileProgressChannel> parts;
  if (TransferDataServices* list = transfers()) parts = list->taskParts(taskId);
  for (const FileProgressChannel& part : parts) {
    engine::EncodableMap request{
        {"taskId", text(taskId)},          {"filePath", text(part.filePath)},
        {"fileName", text(part.fileName)}, {"autoUpload", engine::EncodableInteger(autoUpload)},
        {"cloudId", text(cloudId)},        {"fileMd5", text(fileMd5)},
    };
    auto call = _methodChannel.invokeMethod("BRIX_Oss_Upload_File", std::move(request));
    co_await std::move(call);
    flow.check();
  }
  VarnoDialog::showToast(QStringLiteral("添加传输任务成功，请至传输列表查看进度"));
}

QCoro::Task<engine::EncodableValue> WindowsObsChannel::handleCall(engine::MethodCall call) {
  const std::string& method = call.method_name();
  if (method == "OnUploadProgress") {
    startDetached(onUploadProgress(*call.arguments()));
  } else if (method == "OnUploadResult") {
    startDetached(onUploadResult(*call.arguments()));
  } else if (method == "OnDownloadProgress") {
    onDownloadProgress(*call.arguments());
  }
  co_return engine::EncodableValue();
}

QCoro::Task<void> WindowsObsChannel::onUploadResult(engine::EncodableValue arguments) {
  // The push belongs to the session the upload was started in. The transfer list holds the
  // running session's uploads only (a session's end empties it), so a result of a task it does
  // not hold, cancelled or of an ended session, pushes nothing.
  const FlowSession flow = FlowSession::now();
  const bool listed = listsTask(arguments);
  if (TransferDataServices* list = transfers()) {
    auto handling = list->onUploadResult(channel_arguments::toJson(arguments));
    co_await std::move(handling);
  }
  const engine::EncodableMap& map = channel_arguments::map(arguments);
  const std::int64_t autoUpload =
      channel_arguments::optInteger(map, "autoUploadStatus").value_or(0);
  const QString cloudId = channel_arguments::optText(map, "autoUploadCloudId").value_or(QString());
  const QString fileMd5 = channel_arguments::optText(map, "autoUploadFileMd5").value_or(QString());
  if (autoUpload != 1 || cloudId.isEmpty() || !listed) co_return;
  flow.check();  // the record's save came first
  auto listing = cloud_module::cloudUserFile(RequestUserCloudFile{});
  ApiResponse<CloudUserFileResponse> files = co_await std::move(listing);
  auto pushing = pushToPhone(std::move(files), cloudId, fileMd5, std::nullopt, flow);
  co_await std::move(pushing);
}
