/*
 * Ties each dialog tag to a lambda that unpacks the type-erased argument of a show and returns a
 * new dialog. Tags whose dialog needs data go through argument(), so a mismatch surfaces as an
 * exception before a widget exists.
 */
#include "screen/device/device_tool_dialogs.h"

#include <stdexcept>

#include "provider/device_dialog_builders.h"
#include "screen/device/clipboard/clipboard_dialog.h"
#include "screen/device/group/devices_clear_confirmation_dialog.h"
#include "screen/device/group/group_name_dialogs.h"
#include "screen/device/group/group_remove_confirmation_dialog.h"
#include "screen/device/schedule/device_restart.h"

namespace {

// The argument the device screen passed; another type is a fault of the caller, which then
// gets an error instead of an empty modal dialog.
template <typename T>
const T& argument(const std::any& args) {
  // The pointer form of any_cast returns null for an empty std::any as well as for another type,
  // so both throw. The match is exact: a long does not pass for an int, nor a string literal for a
  // QString.
  if (const T* value = std::any_cast<T>(&args)) return *value;
  throw std::invalid_argument("dialog argument of the wrong type");
}

}  // namespace

void registerDeviceToolDialogs(DeviceDialogBuilders& builders, ProviderContainer& container) {
  // The lambdas outlive this call and keep the container's address, so the container has to
  // outlive the builders.
  ProviderContainer* owner = &container;
  builders.add(DeviceRestart::tag, [owner](const std::any& args) -> QWidget* {
    // With no argument the page opens on 0, the configuration tab.
    return new DeviceRestart(*owner, args.has_value() ? argument<int>(args) : 0);
  });
  builders.add(GroupCreateConfirmationDialog::tag, [owner](const std::any&) -> QWidget* {
    return new GroupCreateConfirmationDialog(*owner);
  });
  builders.add(GroupRenameConfirmationDialog::tag, [owner](const std::any& args) -> QWidget* {
    return new GroupRenameConfirmationDialog(*owner, argument<DeviceGroupInfo>(args));
  });
  builders.add(GroupRemoveConfirmationDialog::tag, [owner](const std::any& args) -> QWidget* {
    return new GroupRemoveConfirmationDialog(*owner, argument<DeviceGroupInfo>(args));
  });
  builders.add(DevicesClearConfirmationDialog::tag, [owner](const std::any&) -> QWidget* {
    return new DevicesClearConfirmationDialog(*owner);
  });
  builders.add(ClipboardDialog::tag, [](const std::any& args) -> QWidget* {
    return new ClipboardDialog(argument<QString>(args));
  });
}
