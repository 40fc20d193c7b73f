/*
 * Maps two dialog tags to factories that ignore their argument and build a new dialog on each
 * call. The lambdas hold the container by reference, so it must outlive the builders they are
 * added to.
 */
#include "screen/cloud/cloud_device_dialogs.h"

#include "provider/device_dialog_builders.h"
#include "provider/provider_container.h"
#include "provider/transfer_data.h"
#include "screen/cloud/cloud_file_select.h"
#include "screen/cloud/file_upload_process_dialog.h"

void registerCloudDiskDialogs(DeviceDialogBuilders& builders, ProviderContainer& container) {
  builders.add(QLatin1String(CloudFileSelect::tag),
               [&container](const std::any&) { return new CloudFileSelect(container); });
  // The upload progress window that the object-storage channel opens.
  builders.add(QLatin1String(FileUploadProcessDialog::tag), [&container](const std::any&) {
    return new FileUploadProcessDialog(container.read<TransferDataNotifier>());
  });
}
