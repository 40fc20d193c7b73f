#pragma once

#include <memory>

#include "screen/device/records/operation_window.h"

class DevicesAuthRecordsDataSource;

// The authorisation window: "发起授权" (the request form), "授权中" and "授权历史" (the
// records in force and past). Shown under "deviceAuth" with the page to show first (0, 1, 2),
// once the dialog tree is in authorise mode.
class DeviceAuth : public OperationWindow {
  Q_OBJECT

 public:
  static constexpr const char* tag = "deviceAuth";

  DeviceAuth(ProviderContainer& container, int page);
  ~DeviceAuth() override;

  // Absent until a records page was first shown.
  DevicesAuthRecordsDataSource* dataSource() const { return _dataSource.get(); }

 private:
  static Options options(DeviceAuth* self, int page);
  QWidget* buildPage(int page);
  void onPageChange(int page);

  std::unique_ptr<DevicesAuthRecordsDataSource> _dataSource;
};
