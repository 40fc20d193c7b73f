#pragma once

class DeviceDialogBuilders;
class ProviderContainer;

// Registers the builders of the scheduled restart page, the group dialogs, the preview-list
// clearing and the clipboard history for the device screens:
//   "deviceRestart"                  int (0 configuration tab, 1 task list)
//   "groupCreateConfirmationDialog"  nothing
//   "groupRenameConfirmationDialog"  DeviceGroupInfo
//   "groupRemoveConfirmationDialog"  DeviceGroupInfo
//   "devicesClearConfirmationDialog" nothing
//   "clipboardDialog"                QString (the phone's id)
// An argument of another type fails the show instead of building a dialog.
void registerDeviceToolDialogs(DeviceDialogBuilders& builders, ProviderContainer& container);
