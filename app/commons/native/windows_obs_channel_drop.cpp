// Files dropped on a phone's control window, and pushing an uploaded file to a phone.
#include <QFileInfo>
#include <cmath>
#include <stdexcept>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/apk_lookup.h"
#include "commons/native/cloud_disk_tools.h"
#include "commons/native/device_cloud_services.h"
#include "commons/native/native_services.h"
#include "commons/native/windows_obs_channel.h"
#include "commons/network/request/api_outcome.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/varno_dialog.h"

namespace {

const QString kUploadDialogTag = QStringLiteral("uploadingFileDialog");

using api_outcome::messageOf;
using api_outcome::succeeded;

DeviceCloudServices* cloudDisk() { return native_services::deviceCloud(); }

// For steps that cannot go on without the tools: it throws instead of returning null, so callers
// use the result directly.
CloudDiskTools& tools() {
  CloudDiskTools* installed = CloudDiskTools::installed();
  if (installed == nullptr) throw std::runtime_error("the cloud-disk tools are not installed");
  return *installed;
}

// A number of a record as an integer; none when absent or not whole.
std::optional<std::int64_t> wholeNumber(const std::optional<JsonNumber>& number) {
  // For example 1 and 1.0 both give 1, while 1.5 gives none.
  if (!number) return std::nullopt;
  if (number->isInteger()) return number->toJson().get<std::int64_t>();
  const double value = number->toDouble();
  // The bound lies just below 2^53, up to which a double holds every whole number exactly, so the
  // cast neither overflows nor rounds. NaN fails the first test, since it differs from itself, and
  // infinity the second.
  if (std::trunc(value) != value || std::abs(value) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

QCoro::Task<void> WindowsObsChannel::dragUploadFile(QString podId, Json fileList) {
  // Taken at the drop: every file of it is hashed before its first call.
  const FlowSession flow = FlowSession::now();
  if (!fileList.is_array()) throw JsonDecodeError("fileList", "must be a list");
  for (const Json& entry : fileList) {
    // Each file is awaited before the next starts. All of them get the size of the whole drop, not
    // their position, and the same session.
    auto dropping = dropFile(podId, entry, fileList.size(), flow);
    co_await std::move(dropping);
  }
}

QCoro::Task<void> WindowsObsChannel::dropFile(QString podId, Json entry, std::size_t dropCount,
                                              FlowSession flow) {
  // All three texts are read before hashing, so a malformed entry fails before any work is done on
  // its file.
  const QString filePath = json_reader::text(entry, "filePath");
  const QString extension = json_reader::text(entry, "extension");
  const QString fileName = json_reader::text(entry, "fileName");
  auto hashing = tools().computeMd5(filePath);
  const QString fileMd5 = co_await std::move(hashing);
  // Hashing suspends, and the session may have ended meanwhile; the check keeps an old drop from
  // calling the server.
  flow.check();
  const QFileInfo file(filePath);
  if (!file.isFile()) throw std::runtime_error("the dropped file cannot be read");
  const std::int64_t fileSize = file.size();

  // Asks by content: the name sent is built from the MD5, as in queueAndSend(), and not from the
  // name the file was dropped under.
  auto checking = cloud_module::cloudFileIsExists(
      RequestCloudFileExists{.fileMd5 = fileMd5, .fileName = fileMd5 + extension});
  const ApiResponse<FileExistsResponse> exists = co_await std::move(checking);
  if (!succeeded(exists)) {
    // Comes before the toast, so that a session that has ended shows no message.
    flow.check();
    const std::optional<QString> message = messageOf(exists);
    VarnoDialog::showToast(QStringLiteral("文件上传失败") +
                               (message ? QStringLiteral("：") + message->trimmed() : QString()),
                           false);
    co_return;
  }

  const std::optional<FileExistsData>& stored = exists.data->data;
  // No record, no address and an empty address all mean that the file still has to be uploaded.
  if (!stored || !stored->hwFileUrl || stored->hwFileUrl->isEmpty()) {
    // The 1 asks for auto-upload and podId travels as the cloud id. The push is not made here:
    // onUploadResult() makes it once the runner reports a result with these values.
    auto uploading = uploadFile(filePath, fileName, fileMd5, extension, fileSize, 1, podId, flow);
    co_await std::move(uploading);
    flow.check();
    // Asked for directly and not through tools(), so missing tools only mean that no dialog
    // appears.
    if (CloudDiskTools* installed = CloudDiskTools::installed()) {
      DialogService::instance().show([installed] { return installed->buildUploadProgressDialog(); },
                                     kUploadDialogTag);
    }
    co_return;
  }

  // Stored already: the user's record is made from the stored one.
  std::optional<std::int64_t> versionCode = stored->versionCode;
  std::optional<QString> versionName = stored->versionName;
  std::optional<QString> appStore = stored->appStore;
  // Sent back as the server gave it; only an APK read with the tool becomes an app.
  std::optional<JsonNumber> fileType = stored->fileType;
  // Type 1 with version code 12 is kept as stored. Type 2, an absent type, or type 1 with version
  // code -1 sends an APK through the tool. Files with another extension are never parsed.
  if ((wholeNumber(fileType) != 1 || versionCode == -1) && apk_lookup::isApk(extension)) {
    auto lookup = apk_lookup::findTool();
    const std::optional<QString> tool = co_await std::move(lookup);
    flow.check();
    // Unlike queueAndSend(), which throws here, the drop goes on with the stored values.
    if (!tool) {
      VarnoDialog::showNotify(QStringLiteral("未找到APK解析工具，将作为普通文件上传"),
                              NotifyKind::warning);
    } else {
      auto parsing = tools().parseApk(*tool, filePath);
      const std::optional<ApkFacts> apk = co_await std::move(parsing);
      flow.check();
      // An APK the tool cannot read is still an app, with its values absent.
      if (apk && apk->versionCode) versionCode = apk_lookup::versionCode(apk->versionCode);
      // The APK's name goes into appStore here, where queueAndSend() puts it into the record's
      // package field.
      appStore = apk ? std::optional<QString>(apk->name) : std::nullopt;
      versionName = apk ? apk->versionName : std::nullopt;
      fileType = JsonNumber(std::int64_t{1});
    }
  }
  // The MD5 has no fallback, unlike the stored name and address, which become empty texts. The
  // test precedes the save, so a failure adds nothing to the user's disk.
  if (!stored->fileMd5) throw JsonDecodeError("fileMd5", "the stored record has none");
  // The user's record keeps the stored object's name and addresses but takes the dropped file's
  // name as its appName.
  RequestSaveCloudFile record{
      .fileMd5 = *stored->fileMd5,
      .appName = fileName,
      .fileName = stored->fileName.value_or(QString()),
      .versionName = versionName,
      .versionCode = versionCode,
      .appStore = appStore,
      .imgUrl =
          stored->imgUrl.is_string()
              ? std::optional<QString>(QString::fromStdString(stored->imgUrl.get<std::string>()))
              : std::nullopt,
      .fileUrl = stored->fileUrl.value_or(QString()),
      .hwFileUrl = stored->hwFileUrl,
      .storage = stored->storage,
      .fileType = fileType,
  };
  auto saving = cloud_module::cloudFileSave(std::move(record));
  const ApiResponse<BaseResponse> saved = co_await std::move(saving);
  flow.check();
  // Any answer of the server counts; a call that did not complete shows nothing.
  if (!saved.isError()) VarnoDialog::showToast(QStringLiteral("文件已上传到云盘"), true);

  // Listed only after the save, so that the new record can be in it: pushToPhone() takes the id to
  // push from this listing.
  auto listing = cloud_module::cloudUserFile(RequestUserCloudFile{});
  ApiResponse<CloudUserFileResponse> files = co_await std::move(listing);
  auto pushing = pushToPhone(std::move(files), podId, fileMd5, dropCount, flow);
  co_await std::move(pushing);
}

QCoro::Task<void> WindowsObsChannel::pushToPhone(ApiResponse<CloudUserFileResponse> listing,
                                                 QString podId, QString fileMd5,
                                                 std::optional<std::size_t> dropCount,
                                                 FlowSession flow) {
  // Covers the listing request, which both callers await just before this call.
  flow.check();
  if (!succeeded(listing)) {
    const std::optional<QString> message = messageOf(listing);
    VarnoDialog::showToast(QStringLiteral("获取云盘数据失败") +
                               (message ? QStringLiteral(": ") + *message : QString()),
                           false);
    co_return;
  }
  // Absent data counts as an empty list: the cloud-disk files are still refreshed with it, and
  // nothing is pushed.
  const std::vector<UserFileData> files = listing.data->data.value_or(std::vector<UserFileData>());
  if (DeviceCloudServices* cloud = cloudDisk()) {
    cloud->updateCloudFiles(files);
    // Detached, so the push does not wait for this refresh.
    startDetached(cloud->updateCloudDisk());
  }
  // With 3 files dropped, a listing of 2 stops here and one of 3 goes on. After an upload there is
  // no count and the test is skipped.
  if (dropCount && files.size() < *dropCount) co_return;
  for (const UserFileData& file : files) {
    // The loop does not stop at the first match: two records with the same MD5 are both pushed. A
    // record without an MD5 never matches.
    if (file.fileMd5 != fileMd5) continue;
    const QString id = file.id.value_or(QString());
    auto pushing = cloud_module::filePush(RequestCloudFilePush{.bdyCodeList = {podId}, .id = id});
    const ApiResponse<BaseResponse> pushed = co_await std::move(pushing);
    flow.check();
    // Success needs a completed call, a body and a success answer in it. A failure is only
    // reported, and the loop goes on to the next match.
    if (!pushed.isError() && pushed.data && pushed.data->isSuccess()) {
      VarnoDialog::showNotify(QStringLiteral("文件已上传到云手机"), NotifyKind::success);
    } else {
      VarnoDialog::showNotify(QStringLiteral("任务") + id + QStringLiteral("添加失败"),
                              NotifyKind::failure);
    }
  }
}
