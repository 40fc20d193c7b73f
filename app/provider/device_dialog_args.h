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

// What the device screens pass (as std::any) to the dialog under
// "deviceOperationConfirmationDialog": the consent to operate a phone lent out or lent to this
// account. `authType` is the authorisation that asks (1 lent out, 2 lent to this account);
// `source` tells where it was asked from (2: the device list; none: the control panel).
struct DeviceOperationConfirmationArgs {
  qint64 authType = 0;
  Device device{};
  std::optional<int> source = std::nullopt;
};

// "deviceBatchCustomConfirmationDialog": the brand list and the pod ids of the phones to change.
struct DeviceBrandDialogArgs {
  DeviceBrandResponse response;
  std::vector<QString> cloudIds;
};
