/*
 * Derives the renewal offer and its price from two sources outside its own state: the catalogue
 * held by the purchase state and the phones ticked in the device tree. The first ticked phone
 * picks the category, the stored index picks a SKU in it, and the number of phones multiplies the
 * price. As these are read through the container at every call, even an older copy of the state
 * answers with the present selection and catalogue.
 */
#include "provider/device_renew.h"

#include <algorithm>

#include "provider/provider_container.h"
#include "provider/purchase_services.h"

// Values are stored unchecked, unlike in the purchase state; sku() handles an index out of range
// when it is read.
DeviceRenewState DeviceRenewState::copyWith(DeviceRenewChanges changes) const {
  DeviceRenewState next = *this;
  next.payTypeCode = changes.payTypeCode.value_or(payTypeCode);
  next.skuIndex = changes.skuIndex.value_or(skuIndex);
  return next;
}

// The reference leads into the purchase state's catalogue, so do not keep it across a reload.
const std::vector<Spus>& DeviceRenewState::spus() const {
  return container->read<DevicePurchaseNotifier>().state().spus();
}

CategoryEntries DeviceRenewState::categories() const {
  CategoryEntries entries;
  for (const Spus& spu : spus()) {
    if (!spu.categories) continue;
    for (const auto& entry : *spu.categories) {
      const auto& id = entry.first;  // a name, not a binding: lambdas below capture it
      const auto& category = entry.second;
      // Skipped before the search for duplicates, so a later category with nothing to renew does
      // not displace an earlier one that has.
      if (!category.skuList ||
          std::none_of(category.skuList->begin(), category.skuList->end(), offeredForRenewal)) {
        continue;
      }
      const auto held = std::find_if(entries.begin(), entries.end(),
                                     [&id](const auto& entry) { return entry.first == id; });
      if (held != entries.end()) {
        // If one SPU has A and B and the next has B and C, the result is A, B, C, with B taken
        // from the second.
        held->second = &category;
      } else {
        entries.emplace_back(id, &category);
      }
    }
  }
  return entries;
}

std::optional<QString> DeviceRenewState::categoryId() const {
  const std::vector<Device> selected = container->read<PurchaseServices>().selectedTreeDevices();
  if (selected.empty()) return std::nullopt;
  // Phones of other categories further down the selection do not change the offer, yet
  // purchaseNumber counts them.
  return selected.front().categoryId;
}

const Categories* DeviceRenewState::category() const {
  const std::optional<QString> id = categoryId();
  if (!id) return nullptr;
  for (const auto& [key, category] : categories()) {
    if (key == *id) return category;
  }
  return nullptr;
}

std::vector<const SkuList*> DeviceRenewState::skus() const {
  return goods_choice::offeredSkus(category(), offeredForRenewal);
}

const SkuList* DeviceRenewState::sku() const { return goods_choice::chosenSku(skus(), skuIndex); }

int DeviceRenewState::purchaseNumber() const {
  return int(container->read<PurchaseServices>().selectedTreeDevices().size());
}

const std::vector<Param>& DeviceRenewState::features() const {
  return goods_choice::features(category());
}

const std::vector<Games>& DeviceRenewState::games() const {
  return goods_choice::games(category());
}

// Three ticked phones at a lowPrice of 20 give 60; with none ticked there is no category, hence no
// SKU, and the amount is 0.
double DeviceRenewState::totalAmount() const {
  return goods_choice::amount(sku(), purchaseNumber());
}

double DeviceRenewState::payableAmount() const { return totalAmount() - 0.0; }

DeviceRenewNotifier::DeviceRenewNotifier(ProviderContainer& container)
    : StateNotifier(DeviceRenewState{.container = &container}) {}

// Only a changed choice is published from here; ticking phones changes the derived values without
// passing through this setter.
void DeviceRenewNotifier::setSkuIndex(int skuIndex) {
  if (skuIndex != state().skuIndex) setState(state().copyWith({.skuIndex = skuIndex}));
}

void DeviceRenewNotifier::setPayTypeCode(int payTypeCode) {
  if (payTypeCode != state().payTypeCode) setState(state().copyWith({.payTypeCode = payTypeCode}));
}
