#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "provider/device_purchase.h"
#include "provider/state_notifier.h"

class ProviderContainer;

// Fields to replace in DeviceRenewState::copyWith; those left empty keep their value.
struct DeviceRenewChanges {
  std::optional<int> payTypeCode = std::nullopt;
  std::optional<int> skuIndex = std::nullopt;
};

// The choices of the renewal tab: the package position and the pay type. The package offer
// is derived, at every read, from the phones ticked in the device tree and the catalogue that
// the purchase state holds.
struct DeviceRenewState {
  ProviderContainer* container = nullptr;
  int skuIndex = 0;
  int payTypeCode = 1;

  DeviceRenewState copyWith(DeviceRenewChanges changes) const;

  // --- Derived values ---

  const std::vector<Spus>& spus() const;
  // The categories of every SPU that offer at least one SKU for renewal; a category id that
  // several SPUs share takes the later SPU's category, in the place it was first seen.
  CategoryEntries categories() const;
  // The category of the first phone ticked in the device tree, none without a selection.
  std::optional<QString> categoryId() const;
  const Categories* category() const;
  std::vector<const SkuList*> skus() const;
  const SkuList* sku() const;
  // The number of phones ticked in the device tree.
  int purchaseNumber() const;
  const std::vector<Param>& features() const;
  const std::vector<Games>& games() const;
  double totalAmount() const;
  double payableAmount() const;
};

// Holds the renewal choices; made at first use and kept for the whole run.
class DeviceRenewNotifier : public StateNotifier<DeviceRenewState> {
 public:
  explicit DeviceRenewNotifier(ProviderContainer& container);

  void setSkuIndex(int skuIndex);
  void setPayTypeCode(int payTypeCode);
};
