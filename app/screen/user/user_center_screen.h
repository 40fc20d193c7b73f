#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include "commons/utils/subscription.h"
#include "screen/commons/page_frame.h"
#include "screen/user/user_settings_panel.h"

class ProviderContainer;
class QVBoxLayout;

// The user centre page of the home frame, titled "我的": a column of tabs ("设置", "订单管理",
// "登录事件" and, while new-device verification is on, "设备管理") and the page of the selected
// tab beside it. Pages are made anew each time another tab's entry selects theirs; a tap on the
// selected tab changes nothing. Opened again (another home page left, the window back from the
// tray), the user centre keeps its tab's page, with its filters and its place, and has it load
// its rows again in place, so that it shows the account's orders and events as they are now. The
// whole page goes with the session (the home frame drops it). The first time the page is shown it
// refreshes the session's user record.
class UserCenterScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit UserCenterScreen(ProviderContainer& container, QWidget* parent = nullptr);

  int selectedIndex() const { return _selectedIndex; }
  QStringList tabLabels() const;
  QWidget* currentPage() const { return _page; }
  void selectTab(int index);

  // Fetches the user record under "获取用户数据..." and merges it into the session's record.
  QCoro::Task<void> _getUserInfo();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuildTabs();
  void showPage();
  void reloadPage();

  ProviderContainer& _container;
  int _selectedIndex = 0;
  CustomCanvasTexts _custom;
  bool _refreshed = false;
  bool _left = false;  // hidden since it was last shown
  QVBoxLayout* _tabs = nullptr;
  QVBoxLayout* _pageSlot = nullptr;
  QWidget* _page = nullptr;
  Subscription _userListener;
};
