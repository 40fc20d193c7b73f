#include "provider/transfer_data.h"

#include <unistd.h>

#include <QScopeGuard>
#include <algorithm>

#include "commons/network/http/call_session.h"
#include "commons/network/request/api_outcome.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/file_utils.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/upload_copies.h"
#include "commons/utils/varno_dialog.h"
#include "provider/cloud_reload_keys.h"

namespace {

const FileProgressChannel* findPart(const std::vector<FileProgressChannel>& parts,
                                    const QString& name) {
  const auto found = std::find_if(parts.begin(), parts.end(),
                                  [&name](const auto& part) { return part.fileName == name; });
  return found == parts.end() ? nullptr : &*found;
}

// The in-archive path under which a phone stores the file: images in the camera folder,
// everything else in the downloads.
QString phonePath(const FileChannel& task) {
  return (task.fileType == 3 ? QStringLiteral("data/media/0/DCIM/")
                             : QStringLiteral("data/media/0/Download/")) +
         task.md5Name;
}

// A tar of the task's file in the program's private folder, and its size.
struct PackedCopy {
  QString path;
  std::int64_t size = 0;
};

// Writes the tar into a new private file named `name` (or a free variant of it); nothing stays
// behind when it cannot be written. Runs on a worker thread.
PackedCopy packCopy(const QString& source, const QString& name, const QString& entry) {
  upload_copies::NewCopy copy = upload_copies::create(name);
  const auto closeCopy = qScopeGuard([&copy] { ::close(copy.fd); });
  try {
    const std::int64_t size = file_utils::writeSingleFileTar(source, copy.fd, entry);
    return PackedCopy{copy.path, size};
  } catch (...) {
    upload_copies::remove(copy.path);
    throw;
  }
}

// The event's message as the runner sent it; "null" when it sent none.
QString eventMessage(const Json& arguments) {
  const Json message = json_reader::any(arguments, "message");
  if (message.is_string()) return QString::fromStdString(message.get<std::string>());
  return QString::fromStdString(message.dump());
}

}  // namespace

std::vector<FileProgressChannel> TransferDataState::partsOf(const QString& taskId) const {
  const auto found = uploadProgressMap.find(taskId);
  return found == uploadProgressMap.end() ? std::vector<FileProgressChannel>() : found->second;
}

bool TransferDataState::hasTask(const QString& taskId) const {
  return std::any_of(uploadFileList.begin(), uploadFileList.end(),
                     [&taskId](const FileChannel& task) { return task.fileName == taskId; });
}

TransferDataNotifier::TransferDataNotifier() : StateNotifier(TransferDataState{}) {}

TransferDataNotifier::~TransferDataNotifier() {
  for (const auto& [taskId, path] : _packedCopies) upload_copies::remove(path);
}

QString TransferDataNotifier::tarKey(const QString& fileMd5) {
  return QStringLiteral("files/") + fileMd5 + QStringLiteral(".tar");
}

QCoro::Task<void> TransferDataNotifier::addUploadTask(FileChannel task) {
  const std::weak_ptr<bool> alive = _alive;
  const std::uint64_t emptied = _emptied;
  std::optional<FileProgressChannel> tarPart;
  if (task.fileType != 1) {
    // The tar is written first, so that the state is copied and published in one step.
    auto packing = offThread([source = task.filePath, name = task.fileMd5 + QStringLiteral(".tar"),
                              entry = phonePath(task)] { return packCopy(source, name, entry); });
    const PackedCopy copy = co_await std::move(packing);
    tarPart = FileProgressChannel{
        .filePath = copy.path, .fileName = tarKey(task.fileMd5), .totalSize = copy.size};
  }
  if (alive.expired() || _emptied != emptied) {
    if (tarPart) upload_copies::remove(tarPart->filePath);
    co_return;
  }

  const QString taskId = task.fileName;
  TransferDataState next = state();
  const auto entry = next.uploadProgressMap.find(taskId);
  if (entry == next.uploadProgressMap.end() || findPart(entry->second, taskId) != nullptr) {
    next.uploadProgressMap[taskId] = {FileProgressChannel{
        .filePath = task.filePath, .fileName = taskId, .totalSize = task.fileSize}};
  }
  if (tarPart) {
    std::vector<FileProgressChannel>& parts = next.uploadProgressMap[taskId];
    if (findPart(parts, tarPart->fileName) == nullptr) {
      deletePackedCopy(taskId);  // an earlier tar of the task that no part lists any more
      parts.push_back(*tarPart);
      _packedCopies[taskId] = tarPart->filePath;
    } else {
      upload_copies::remove(tarPart->filePath);  // the listed tar part keeps its own copy
    }
  }
  next.uploadFileList.push_back(std::move(task));
  setState(std::move(next));
}

void TransferDataNotifier::removeUploadTask(const FileChannel& task) {
  const QString taskId = task.fileName;
  TransferDataState next = state();
  std::erase_if(next.uploadFileList,
                [&taskId](const FileChannel& queued) { return queued.fileName == taskId; });
  next.uploadProgressMap.erase(taskId);
  _settled.erase(taskId);
  deletePackedCopy(taskId);
  setState(std::move(next));
}

void TransferDataNotifier::removeAllUploadTasks() {
  ++_emptied;
  for (const auto& [taskId, path] : _packedCopies) upload_copies::remove(path);
  _packedCopies.clear();
  _settled.clear();
  setState(TransferDataState{});
}

void TransferDataNotifier::deletePackedCopy(const QString& taskId) {
  const auto found = _packedCopies.find(taskId);
  if (found == _packedCopies.end()) return;
  upload_copies::remove(found->second);
  _packedCopies.erase(found);
}

const FileChannel* TransferDataNotifier::findTask(const QString& taskId) const {
  const auto& tasks = state().uploadFileList;
  const auto found = std::find_if(tasks.begin(), tasks.end(),
                                  [&taskId](const auto& task) { return task.fileName == taskId; });
  return found == tasks.end() ? nullptr : &*found;
}

void TransferDataNotifier::publishParts(const QString& taskId,
                                        std::vector<FileProgressChannel> parts) {
  TransferDataState next = state();
  next.uploadProgressMap[taskId] = std::move(parts);
  setState(std::move(next));
}

void TransferDataNotifier::onUploadProgress(const Json& arguments) {
  try {
    const std::optional<QString> taskId = json_reader::optText(arguments, "taskId");
    if (!taskId || findTask(*taskId) == nullptr) return;
    const FileProgressChannel reported = FileProgressChannel::fromJson(arguments);
    const FileProgressChannel event{.fileName = reported.fileName,
                                    .totalSize = reported.totalSize,
                                    .transferredSize = reported.transferredSize};
    if (!state().uploadProgressMap.contains(*taskId)) {
      publishParts(*taskId, {event});
      return;
    }
    std::vector<FileProgressChannel> parts = state().partsOf(*taskId);
    const auto found = std::find_if(parts.begin(), parts.end(), [&event](const auto& part) {
      return part.fileName == event.fileName;
    });
    if (found == parts.end()) {
      parts.push_back(event);
    } else if (found->totalSize == event.totalSize &&
               found->transferredSize == event.transferredSize) {
      return;  // a repeated report changes nothing
    } else {
      found->totalSize = event.totalSize;
      found->transferredSize = event.transferredSize;
    }
    publishParts(*taskId, std::move(parts));
  } catch (...) {
    // An event that cannot be read leaves the transfers as they are.
  }
}

QCoro::Task<void> TransferDataNotifier::onUploadResult(Json arguments) {
  try {
    auto handling = handleUploadResult(std::move(arguments));
    co_await std::move(handling);
  } catch (...) {
    // An event that cannot be read leaves the transfers as they are.
  }
}

QCoro::Task<void> TransferDataNotifier::handleUploadResult(Json arguments) {
  const std::optional<QString> taskId = json_reader::optText(arguments, "taskId");
  const FileChannel* listed = taskId ? findTask(*taskId) : nullptr;
  if (listed == nullptr) co_return;  // cancelled or unknown: its results are dropped
  const FileChannel task = *listed;

  if (json_reader::optInt(arguments, "status") != 0) {
    VarnoDialog::showNotify(task.appName + QStringLiteral(" 上传失败：") + eventMessage(arguments) +
                                QStringLiteral(", 请稍后再试"),
                            NotifyKind::failure);
    removeUploadTask(task);
    co_return;
  }

  const std::optional<QString> fileName = json_reader::optText(arguments, "fileName");
  // The tar is a temporary copy of the task's own; the source file stays, and no path named by
  // the event is deleted.
  if (fileName && *fileName != *taskId) deletePackedCopy(*taskId);

  std::vector<FileProgressChannel> parts = state().partsOf(*taskId);
  // Decided before publishing, which runs the listeners: the record is saved by the result that
  // completes the task, and by no later one.
  Settled& settled = _settled[*taskId];
  if (fileName) settled.arrivedParts.insert(*fileName);
  const bool saveNow =
      !settled.saving &&
      std::all_of(parts.begin(), parts.end(), [&settled](const FileProgressChannel& part) {
        return settled.arrivedParts.contains(part.fileName);
      });
  settled.saving = settled.saving || saveNow;
  if (fileName) {
    const auto found = std::find_if(parts.begin(), parts.end(),
                                    [&](const auto& part) { return part.fileName == *fileName; });
    if (found != parts.end()) {
      found->transferredSize = found->totalSize;
      publishParts(*taskId, parts);
    }
  }
  if (!saveNow) co_return;

  auto saving = saveRecord(task);
  co_await std::move(saving);
}

QCoro::Task<void> TransferDataNotifier::saveRecord(FileChannel task) {
  const std::weak_ptr<bool> alive = _alive;
  RequestSaveCloudFile record{
      .fileMd5 = task.fileMd5,
      .appName = task.appName,
      .fileName = task.md5Name,
      .versionName = task.versionName,
      .versionCode = task.versionCode,
      .appStore = task.package,
      .imgUrl = std::nullopt,
      .fileUrl = task.fileUrl,
      .hwFileUrl = task.fileUrl,
      .storage = task.storage,
      .fileType = task.fileType,
  };
  try {
    auto saving = cloud_module::cloudFileSave(std::move(record));
    const ApiResponse<BaseResponse> saved = co_await std::move(saving);
    if (api_outcome::succeeded(saved)) {
      VarnoDialog::showNotify(task.appName + QStringLiteral(" 上传成功"), NotifyKind::success);
      cloud_file_screen::cloudFileNavigatorKey().reload();
      cloud_file_list::globalFileListKey().reload();
    } else {
      VarnoDialog::showNotify(
          api_outcome::withMessage(task.appName + QStringLiteral(" 上传失败"), saved),
          NotifyKind::failure);
    }
  } catch (const CallOfEndedSession&) {
    // The session ended meanwhile: its end is all the user is told.
  } catch (...) {
    VarnoDialog::showNotify(task.appName + QStringLiteral(" 上传失败"), NotifyKind::failure);
  }
  // The task goes whatever the save's outcome; the uploaded objects stay in storage.
  if (!alive.expired()) removeUploadTask(task);
}

void TransferDataNotifier::onDownloadProgress(const Json& arguments) {
  try {
    const Json record =
        arguments.is_string() ? Json::parse(arguments.get<std::string>()) : arguments;
    (void)FileProgressChannel::fromJson(record);  // nothing is downloaded through the app
  } catch (...) {
  }
}
