#pragma once

#include "commons/utils/subscription.h"
#include "screen/commons/page_frame.h"

class PageView;
class ProviderContainer;
class VerticalTextTab;

// The home frame's page "purchase" ("购买"): the tab list "设备购买", "设备续费", "兑换管理" on
// the left and the three pages on the right, moved only by the tabs and by
// DevicePurchaseNotifier::switchActivePage. The tab shown is the purchase state's pageIndex.
class PurchaseScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit PurchaseScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~PurchaseScreen() override;

  VerticalTextTab* tabs() const { return _tabs; }
  PageView* pages() const { return _pages; }

 private:
  VerticalTextTab* _tabs;
  PageView* _pages;
  Subscription _subscription;
};
