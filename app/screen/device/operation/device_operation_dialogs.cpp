#include "screen/device/operation/device_operation_dialogs.h"

#include <stdexcept>
#include <string>

#include "provider/device_dialog_builders.h"
#include "provider/provider_container.h"
#include "screen/device/operation/device_batch_app_control_confirmation_dialog.h"
#include "screen/device/operation/device_batch_confirmation_dialogs.h"
#include "screen/device/operation/device_batch_custom_confirmation_dialog.h"
#include "screen/device/operation/device_batch_manually_confirmation_dialog.h"
#include "screen/device/operation/device_batch_random_confirmation_dialog.h"
#include "screen/device/operation/device_batch_rename_confirmation_dialog.h"
#include "screen/device/operation/device_number_input.h"
#include "screen/device/operation/device_operation_confirmation_dialog.h"
#include "screen/device/operation/device_over_expire_confirmation_dialog.h"
#include "screen/device/operation/device_rename_confirmation_dialog.h"
#include "screen/device/operation/device_replace_confirmation_dialog.h"
#include "screen/device/operation/device_single_confirmation_dialogs.h"

namespace {

template <class T>
const T& argument(const std::any& args, const char* tag) {
  if (const T* value = std::any_cast<T>(&args)) return *value;
  throw std::invalid_argument(std::string(tag) + ": arguments of another type");
}

// Without arguments of its own.
template <class Dialog>
void addPlain(DeviceDialogBuilders& builders, ProviderContainer& container) {
  builders.add(QString::fromLatin1(Dialog::tag),
               [&container](const std::any&) { return new Dialog(container); });
}

// With the phone it acts on.
template <class Dialog>
void addForDevice(DeviceDialogBuilders& builders, ProviderContainer& container) {
  builders.add(QString::fromLatin1(Dialog::tag), [&container](const std::any& args) {
    return new Dialog(container, argument<Device>(args, Dialog::tag));
  });
}

}  // namespace

void registerDeviceOperationDialogs(ProviderContainer& container) {
  DeviceDialogBuilders& builders = container.read<DeviceDialogBuilders>();
  addPlain<DeviceBatchHintConfirmationDialog>(builders, container);
  addPlain<DeviceBatchRestartConfirmationDialog>(builders, container);
  addPlain<DeviceBatchResetConfirmationDialog>(builders, container);
  addPlain<DeviceBatchRandomConfirmationDialog>(builders, container);
  addPlain<DeviceBatchRenameConfirmationDialog>(builders, container);
  addPlain<DeviceNumberInput>(builders, container);
  builders.add(QString::fromLatin1(DeviceBatchCustomConfirmationDialog::tag),
               [&container](const std::any& args) {
                 return new DeviceBatchCustomConfirmationDialog(
                     container, argument<DeviceBatchCustomArgs>(
                                    args, DeviceBatchCustomConfirmationDialog::tag));
               });
  builders.add(QString::fromLatin1(DeviceBatchManuallyConfirmationDialog::tag),
               [&container](const std::any& args) {
                 return new DeviceBatchManuallyConfirmationDialog(
                     container, argument<Json>(args, DeviceBatchManuallyConfirmationDialog::tag));
               });
  builders.add(QString::fromLatin1(DeviceBatchAppControlConfirmationDialog::tag),
               [&container](const std::any& args) {
                 std::shared_ptr<QString> operation;
                 if (const auto* text = std::any_cast<QString>(&args)) {
                   operation = std::make_shared<QString>(*text);
                 } else {
                   operation = argument<std::shared_ptr<QString>>(
                       args, DeviceBatchAppControlConfirmationDialog::tag);
                 }
                 return new DeviceBatchAppControlConfirmationDialog(container, operation);
               });
  builders.add(QString::fromLatin1(DeviceOperationConfirmationDialog::tag),
               [&container](const std::any& args) {
                 return new DeviceOperationConfirmationDialog(
                     container, argument<DeviceOperationConfirmationArgs>(
                                    args, DeviceOperationConfirmationDialog::tag));
               });
  addForDevice<DeviceOverExpireConfirmationDialog>(builders, container);
  addForDevice<DeviceRenameConfirmationDialog>(builders, container);
  addForDevice<DeviceReplaceConfirmationDialog>(builders, container);
  addForDevice<DeviceResetConfirmationDialog>(builders, container);
  addForDevice<DeviceRestartConfirmationDialog>(builders, container);
  builders.add(QString::fromLatin1(SuccessConfirmationDialog::tag), [](const std::any& args) {
    return new SuccessConfirmationDialog(argument<QString>(args, SuccessConfirmationDialog::tag));
  });
}
