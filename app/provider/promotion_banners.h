#pragma once

#include <QString>
#include <vector>

#include "provider/state_notifier.h"

class ProviderContainer;

// One promotion shown above the phone tiles: its picture and where a tap leads.
struct PromotionBanner {
  QString imageUrl;
  QString routeStr;
  bool operator==(const PromotionBanner&) const = default;
};

struct PromotionBannerState {
  std::vector<PromotionBanner> banners{};
};

// The banner list of the recurring promotion task. The purchase subsystem's task publishes
// each fetched list here; the device page's control panel shows it.
class PromotionBannerNotifier : public StateNotifier<PromotionBannerState> {
 public:
  explicit PromotionBannerNotifier(ProviderContainer&) : StateNotifier(PromotionBannerState{}) {}
  void setBanners(std::vector<PromotionBanner> banners) {
    setState(PromotionBannerState{std::move(banners)});
  }
};
