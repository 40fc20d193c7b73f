#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "commons/network/model/file_channels.h"
#include "commons/network/model/file_progress_channels.h"
#include "commons/network/model/json_reader.h"
#include "provider/state_notifier.h"

// The running uploads of cloud-disk files: one task per file content and extension, with the
// parts (objects) the runner uploads for it and their progress. Immutable.
struct TransferDataState {
  std::vector<FileChannel> uploadFileList;                                // in the order added
  std::map<QString, std::vector<FileProgressChannel>> uploadProgressMap;  // by task id

  // The parts listed under the task id (none when there is no entry).
  std::vector<FileProgressChannel> partsOf(const QString& taskId) const;
  bool hasTask(const QString& taskId) const;
};

// Follows the uploads: tasks are added by the object-storage channel wrapper, the runner's
// progress and result events move them on, and a task whose parts all arrived is saved as a
// record of the user's cloud disk and removed. Runs on the UI thread.
//
// A part has arrived when the runner reported its success, whatever its progress said before:
// a part may reach its full size long before its object is stored. A task's record is saved
// once: the parts' results come in any order, also while the save waits for its answer, and
// none of them starts a second save (the service would keep two records of one file).
//
// The tar of a file or picture is a copy of the user's file: it is written into the program's
// private folder (upload_copies), never beside the picked file, and deleted as soon as its
// task no longer needs it: after its part arrived, or when the task ends in any other way
// (failed, cancelled, dropped at logout, the notifier gone with the program).
class TransferDataNotifier : public StateNotifier<TransferDataState> {
 public:
  TransferDataNotifier();
  ~TransferDataNotifier() override;

  // Queues the task with its parts: the file itself under the task id and, for every type but
  // apps, the tar "<md5>.tar" written now (streamed, off the UI thread) into the program's
  // private folder, under "files/<md5>.tar". A tar that cannot be written fails the call and
  // nothing is published. A task whose list was emptied while its tar was written (the session
  // ended) is not queued: it belonged to the session that ended.
  QCoro::Task<void> addUploadTask(FileChannel task);
  // Forgets every task with the task's fileName and its parts, and deletes its tar.
  void removeUploadTask(const FileChannel& task);
  // Forgets every task and deletes their tars: the session ended.
  void removeAllUploadTasks();

  // The runner's events; failures inside are swallowed.
  void onUploadProgress(const Json& arguments);
  QCoro::Task<void> onUploadResult(Json arguments);
  void onDownloadProgress(const Json& arguments);

  // The object key of a task's tar part.
  static QString tarKey(const QString& fileMd5);

 private:
  const FileChannel* findTask(const QString& taskId) const;
  void publishParts(const QString& taskId, std::vector<FileProgressChannel> parts);
  QCoro::Task<void> handleUploadResult(Json arguments);
  QCoro::Task<void> saveRecord(FileChannel task);
  void deletePackedCopy(const QString& taskId);

  // What the runner's results settled for a listed task.
  struct Settled {
    std::set<QString> arrivedParts;  // the parts whose success was reported
    bool saving = false;             // its record is being saved, or was
  };

  std::map<QString, QString> _packedCopies;  // the tar's path by task id, while it exists
  std::map<QString, Settled> _settled;       // by task id, while the task is listed
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // checked after each wait
  std::uint64_t _emptied = 0;  // how many times removeAllUploadTasks ran
};
