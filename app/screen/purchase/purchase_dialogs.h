#pragma once

class DeviceDialogBuilders;
class ProviderContainer;

// Registers the purchase dialogs that other screens open by tag:
// "devicesRenewConfirmationDialog" (no arguments: it renews the phones ticked in the device tree
// with the package of the renewal state) and "cashierConfirmationDialog" (its argument is an
// order_submission::CashierInputs; any other argument throws std::bad_any_cast), and the
// promotion task's pop-up under salesPromotionDialogTag (its argument is the ActivityInfo).
void registerPurchaseDialogs(DeviceDialogBuilders& builders, ProviderContainer& container);
