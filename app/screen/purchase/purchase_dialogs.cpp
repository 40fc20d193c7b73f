/*
 * Maps dialog tags to builder lambdas, so that a screen opening a tag gets a new dialog wired to
 * the container, with its argument unpacked from std::any where it needs one.
 */
#include "screen/purchase/purchase_dialogs.h"

#include "provider/device_dialog_builders.h"
#include "screen/dialog/confirmation/cashier_confirmation_dialog.h"
#include "screen/dialog/confirmation/devices_renew_confirmation_dialog.h"
#include "screen/dialog/confirmation/sales_promotion_dialog.h"
#include "screen/purchase/order_submission.h"

void registerPurchaseDialogs(DeviceDialogBuilders& builders, ProviderContainer& container) {
  // The container is captured by reference, so it must outlive the registered builders.
  builders.add(DevicesRenewConfirmationDialog::tag, [&container](const std::any&) -> QWidget* {
    return new DevicesRenewConfirmationDialog(container);
  });
  builders.add(order_submission::cashierTag, [&container](const std::any& args) -> QWidget* {
    return new CashierConfirmationDialog(container,
                                         std::any_cast<order_submission::CashierInputs>(args));
  });
  // The promotion task's pop-up picture.
  builders.add(salesPromotionDialogTag, [&container](const std::any& args) -> QWidget* {
    // The cast needs an exact ActivityInfo; any other type throws std::bad_any_cast.
    return new SalesPromotionDialog(container, std::any_cast<ActivityInfo>(args));
  });
}
