/*
 * Overrides the purchase services with an instance that receives a factory for the dialog tree, so
 * it handles the tree as a plain QWidget and needn't know its class.
 */
#include "screen/device/device_purchase_link.h"

#include <memory>

#include "provider/app_purchase_services.h"
#include "provider/provider_container.h"
#include "screen/device/tree/devices_tree_common.h"

void installDevicePurchaseTree(ProviderContainer& container) {
  container.overrideWith<PurchaseServices>([](ProviderContainer& c) {
    return std::make_unique<AppPurchaseServices>(
        c, [](ProviderContainer& holder, DeviceTreeType type) -> QWidget* {
          return new DevicesTreeCommon(holder, type);
        });
  });
}
