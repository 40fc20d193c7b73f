#include "screen/device/device_expire_confirmation_dialog.h"

namespace device_expire_confirmation_dialog {

void dealDeviceExpireConfirmation(QWidget*) {}

}  // namespace device_expire_confirmation_dialog
