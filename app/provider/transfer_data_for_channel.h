/*
 * Adapts the transfer notifier to the interface through which the object-storage channel reads the
 * upload list, queues tasks and passes on progress and result events. Calls go straight to the
 * notifier, which is held by reference, so this object keeps no transfer state and the notifier
 * must outlive it.
 */
#pragma once

#include "commons/native/transfer_data_services.h"
#include "provider/transfer_data.h"

// The cloud disk's transfer list as the object-storage channel reaches it (installed by
// installCloudDisk).
class TransferDataForChannel : public TransferDataServices {
 public:
  explicit TransferDataForChannel(TransferDataNotifier& transfers) : _transfers(transfers) {}

  // Returned by value: the caller's list does not follow later state changes.
  std::vector<FileChannel> uploadFileList() const override {
    return _transfers.state().uploadFileList;
  }
  std::vector<FileProgressChannel> taskParts(const QString& taskId) const override {
    return _transfers.state().partsOf(taskId);
  }
  // A tar that cannot be written surfaces as an exception when this task is awaited.
  QCoro::Task<void> addUploadTask(FileChannel record) override {
    return _transfers.addUploadTask(std::move(record));
  }
  void onUploadProgress(Json arguments) override { _transfers.onUploadProgress(arguments); }
  QCoro::Task<void> onUploadResult(Json arguments) override {
    return _transfers.onUploadResult(std::move(arguments));
  }
  void onDownloadProgress(Json arguments) override { _transfers.onDownloadProgress(arguments); }

 private:
  TransferDataNotifier& _transfers;
};
