#pragma once

class ProviderContainer;

// Gives the purchase screens (renewal, renewal by exchange code, the cashier's reset after a
// paid purchase) the device management's dialog tree and its state (PurchaseServices).
void installDevicePurchaseTree(ProviderContainer& container);
