/*
 * Forwards each expiry check to one installed callback; with none installed the check does
 * nothing, and installing another replaces the first.
 */
#include "screen/device/device_expire_confirmation_dialog.h"

namespace device_expire_confirmation_dialog {
namespace {

std::function<void(QWidget*)>& observer() {
  static std::function<void(QWidget*)> installed;
  return installed;
}

}  // namespace

void dealDeviceExpireConfirmation(QWidget* context) {
  if (observer()) observer()(context);
}

void setObserver(std::function<void(QWidget*)> installed) { observer() = std::move(installed); }

}  // namespace device_expire_confirmation_dialog
