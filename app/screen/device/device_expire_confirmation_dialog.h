#pragma once

class QWidget;

namespace device_expire_confirmation_dialog {

// The device-expiry check after a login. It reads the device-data state and shows nothing: a
// step without effect, kept where the login flows call it.
void dealDeviceExpireConfirmation(QWidget* context);

}  // namespace device_expire_confirmation_dialog
