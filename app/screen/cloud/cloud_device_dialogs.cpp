#include "screen/cloud/cloud_device_dialogs.h"

#include "provider/device_dialog_builders.h"
#include "screen/cloud/cloud_file_select.h"

void registerCloudDiskDialogs(DeviceDialogBuilders& builders, ProviderContainer& container) {
  builders.add(QLatin1String(CloudFileSelect::tag),
               [&container](const std::any&) { return new CloudFileSelect(container); });
}
