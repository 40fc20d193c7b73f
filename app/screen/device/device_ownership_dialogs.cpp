/*
 * Adds two dialog factories under the windows' own tags; each builds its window with the start
 * page taken from the std::any argument.
 */
#include "screen/device/device_ownership_dialogs.h"

#include "provider/device_dialog_builders.h"
#include "screen/device/auth/device_auth.h"
#include "screen/device/transfer/device_transfer.h"

namespace {

int pageOf(const std::any& args) {
  // The pointer form of any_cast gives null instead of throwing, for an empty argument too.
  const int* page = std::any_cast<int>(&args);
  return page ? *page : 0;
}

}  // namespace

void registerDeviceOwnershipDialogs(DeviceDialogBuilders& builders, ProviderContainer& container) {
  builders.add(QString::fromLatin1(DeviceAuth::tag), [&container](const std::any& args) {
    return new DeviceAuth(container, pageOf(args));
  });
  builders.add(QString::fromLatin1(DeviceTransfer::tag), [&container](const std::any& args) {
    return new DeviceTransfer(container, pageOf(args));
  });
}
