#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

#include "commons/network/model/file_channels.h"
#include "commons/network/model/file_progress_channels.h"
#include "commons/network/model/json_reader.h"

// What the object-storage channel needs of the cloud disk's transfer list
// (`TransferDataNotifier` and its `TransferDataState`). The cloud disk provides the
// implementation through the ProviderContainer (`overrideWith<TransferDataServices>`); the
// channel finds it through `native_services` in the container of `Global::ref`.
class TransferDataServices {
 public:
  virtual ~TransferDataServices() = default;

  // TransferDataState::uploadFileList: the queued uploads.
  virtual std::vector<FileChannel> uploadFileList() const = 0;
  // The parts of the task named by a queued record's fileName, in upload order.
  virtual std::vector<FileProgressChannel> taskParts(const QString& taskId) const = 0;
  // TransferDataNotifier::addUploadTask: queues the record with its parts (the file itself and,
  // for every type but apps, its packed tar beside it) and publishes.
  virtual QCoro::Task<void> addUploadTask(FileChannel record) = 0;
  // TransferDataNotifier::onUploadProgress with the event's argument map; swallows failures.
  virtual void onUploadProgress(Json arguments) = 0;
  // TransferDataNotifier::onUploadResult with the event's argument map; completes after the
  // cloud-disk record is saved; swallows failures.
  virtual QCoro::Task<void> onUploadResult(Json arguments) = 0;
  // TransferDataNotifier::onDownloadProgress with the event's argument.
  virtual void onDownloadProgress(Json arguments) = 0;
};
