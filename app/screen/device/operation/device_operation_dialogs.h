#pragma once

class ProviderContainer;

// Registers the builders of the device operation dialogs with the container's
// DeviceDialogBuilders, under their tags. Called once at start-up. The arguments each tag takes
// (as std::any):
//   "deviceBatchHintConfirmationDialog", "deviceBatchRestartConfirmationDialog",
//   "deviceBatchResetConfirmationDialog", "deviceBatchRandomConfirmationDialog",
//   "deviceBatchRenameConfirmationDialog", "deviceNumberInputDialog": none;
//   "deviceBatchCustomConfirmationDialog": DeviceBatchCustomArgs;
//   "deviceBatchManuallyConfirmationDialog": Json (the list of vendor entries);
//   "deviceBatchAppControlConfirmationDialog": std::shared_ptr<QString> (the operation shared
//   with the opener) or QString;
//   "deviceOperationConfirmationDialog": DeviceOperationConfirmationArgs;
//   "deviceOverExpireConfirmationDialog", "deviceRenameConfirmationDialog",
//   "deviceReplaceConfirmationDialog", "deviceResetConfirmationDialog",
//   "deviceRestartConfirmationDialog": Device;
//   "successConfirmationDialog": QString (the message).
// A builder given arguments of another type throws std::invalid_argument.
void registerDeviceOperationDialogs(ProviderContainer& container);
