#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/device_brand_response.h"
#include "database/device.h"

// The arguments that the device screens pass, as std::any, to the dialogs they open by tag
// through DeviceDialogBuilders. Tags whose dialog takes a single value pass it bare: a Device
// (the single-phone dialogs), an int page (the authorisation, transfer and scheduled-restart
// windows), a QString (the app-control command; the clipboard dialog's device id).

// "deviceBatchCustomConfirmationDialog": the brand list and the pod ids of the phones to change.
struct DeviceBrandDialogArgs {
  DeviceBrandResponse response;
  std::vector<QString> cloudIds;
};

// "deviceOperationConfirmationDialog": the consent before opening a lent phone.
struct DeviceOperationConsentArgs {
  qint64 authType = 0;
  Device device;
  std::optional<qint64> source = std::nullopt;  // 2 from the device list, none from a tile
};
