#pragma once

#include <memory>

#include "screen/device/records/operation_window.h"

class DevicesTransferRecordsDataSource;

// The transfer window: "设备转移" (the transfer form) and "转移记录" (past transfers). Shown
// under "deviceTransfer" with the page to show first (0, 1), once the dialog tree is in
// transfer mode.
class DeviceTransfer : public OperationWindow {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceTransfer";

  DeviceTransfer(ProviderContainer& container, int page);
  ~DeviceTransfer() override;

  // Absent until the records page was first shown.
  DevicesTransferRecordsDataSource* dataSource() const { return _dataSource.get(); }

 private:
  static Options options(DeviceTransfer* self, int page);
  QWidget* buildPage(int page);
  void onPageChange(int page);

  std::unique_ptr<DevicesTransferRecordsDataSource> _dataSource;
};
