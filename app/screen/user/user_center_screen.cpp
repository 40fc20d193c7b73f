/*
 * Shows a column of tabs with the page of the selected tab beside it, and keeps both in step with
 * the session's user record. _selectedIndex is the shared state: rebuildTabs draws the tabs from
 * it and may correct it, and showPage then builds the matching page, so they run in that order. A
 * change of the record can add or remove the last tab. Show and hide events decide when the
 * current page reloads and when the record is fetched.
 */
#include "screen/user/user_center_screen.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "commons/detached_task.h"
#include "commons/network/app_exception.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/utils/dialog_service.h"
#include "commons/widgets/layout_content.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/commons/page_left_tab.h"
#include "screen/user/account/account_flow.h"
#include "screen/user/hosts_management.h"
#include "screen/user/log_events_page.h"
#include "screen/user/user_order_page.h"

namespace {

// Zero is the value that means on here. Without a user record the answer is false, so the extra
// tab is absent.
bool verificationOn(const UserDataState& session) {
  return session.data && session.data->secondVerifyStatus == 0;
}

}  // namespace

UserCenterScreen::UserCenterScreen(ProviderContainer& container, QWidget* parent)
    : PageFrame(QStringLiteral("我的"), parent), _container(container) {
  setObjectName(QStringLiteral("UserCenterScreen"));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  auto* tabColumn = new QWidget;
  tabColumn->setObjectName(QStringLiteral("userCenterTabs"));
  _tabs = new QVBoxLayout(tabColumn);
  _tabs->setContentsMargins(0, 0, 0, 0);
  _tabs->setSpacing(12);
  row->addWidget(tabColumn, 0, Qt::AlignTop);
  _pageSlot = new QVBoxLayout;
  _pageSlot->setContentsMargins(0, 0, 0, 0);
  row->addLayout(_pageSlot, 1);
  body()->addLayout(row, 1);

  _userListener = container.read<UserDataNotifier>().listen([this](const UserDataState&) {
    // The page is replaced only if rebuildTabs had to move the selection. With tab 3 open and
    // verification turned off, the index goes from 3 to 0 and the settings appear; with tab 1
    // open, just the tabs are redrawn and the page keeps its state.
    const int before = _selectedIndex;
    rebuildTabs();
    if (_selectedIndex != before) showPage();
  });
  rebuildTabs();
  showPage();
}

QStringList UserCenterScreen::tabLabels() const {
  QStringList labels{QStringLiteral("设置"), QStringLiteral("订单管理"),
                     QStringLiteral("登录事件")};
  if (verificationOn(_container.read<UserDataNotifier>().state())) {
    // The optional tab has to stay last: showPage chooses by index, so a label put before the
    // others would shift them onto the wrong pages.
    labels << QStringLiteral("设备管理");
  }
  return labels;
}

// The range is checked against the labels of the moment, so index 3 is ignored while verification
// is off.
void UserCenterScreen::selectTab(int index) {
  // The selected tab keeps its page: a tap on it starts nothing again.
  if (index == _selectedIndex || index < 0 || index >= tabLabels().size()) return;
  _selectedIndex = index;
  rebuildTabs();
  showPage();
}

void UserCenterScreen::rebuildTabs() {
  const QStringList labels = tabLabels();
  // A tab that went away (verification turned off, a logout) leaves its page too.
  if (_selectedIndex >= labels.size()) _selectedIndex = 0;
  replaceLayoutContent(_tabs);
  for (int index = 0; index < labels.size(); ++index) {
    auto* tab = new PageLeftTab([this, index] { selectTab(index); }, labels[index],
                                index == _selectedIndex);
    tab->setObjectName(QStringLiteral("tab%1").arg(index));
    _tabs->addWidget(tab);
  }
}

void UserCenterScreen::showPage() {
  if (_page != nullptr) {
    // Hidden at once so that the old page does not stand beside the new one until the event loop
    // deletes it. deleteLater also allows for a call that comes from within the page's own
    // handling.
    _page->hide();
    _page->deleteLater();
  }
  // The cases follow the order of tabLabels and must change together with it. Index 0 is served by
  // the default.
  switch (_selectedIndex) {
    case 1:
      _page = new UserOrderPage;
      break;
    case 2:
      _page = new LogEventsPage;
      break;
    case 3:
      _page = new HostsManagement;
      break;
    default:
      // _custom belongs to the screen, so it outlives the panel and is handed to the next one when
      // this tab is opened again.
      _page = new UserSettingsPanel(_container, _custom);
      break;
  }
  _pageSlot->addWidget(_page);
  // Added while this is being shown, it would only be shown on a later turn.
  if (isVisible()) _page->show();
}

// The settings panel matches none of the casts, so nothing is reloaded for it.
void UserCenterScreen::reloadPage() {
  // The orders and the login events load under their list's own spinner, leaving the window
  // free; the trusted devices load as they always do, under their loading overlay.
  if (auto* orders = qobject_cast<UserOrderPage*>(_page)) {
    orders->reloadInPlace();
  } else if (auto* events = qobject_cast<LogEventsPage*>(_page)) {
    events->table()->reload();
  } else if (auto* hosts = qobject_cast<HostsManagement*>(_page)) {
    startDetached(hosts->_getUserClientList());
  }
}

// On the very first show _left is still false, so the page is not reloaded and only the user
// record is fetched. Later shows do the opposite: a reload after a real hide, and no second fetch.
void UserCenterScreen::showEvent(QShowEvent* event) {
  PageFrame::showEvent(event);
  // Opened again (not merely the window restored from a minimise): the tab's page reloads.
  if (std::exchange(_left, false)) reloadPage();
  if (_refreshed) return;
  _refreshed = true;
  // The zero timer lets the show event finish before the loading overlay opens. With this as its
  // context, the call is dropped if the screen is deleted first.
  QTimer::singleShot(0, this, [this] { startDetached(_getUserInfo()); });
}

void UserCenterScreen::hideEvent(QHideEvent* event) {
  PageFrame::hideEvent(event);
  // A spontaneous hide comes from the window system, as with a minimise, and does not count as
  // leaving. A hide made by the program does.
  if (!event->spontaneous()) _left = true;
}

QCoro::Task<void> UserCenterScreen::_getUserInfo() {
  // Taken before the wait so that the rest does not go through this, which may be deleted by then.
  // The container itself has to outlive the request.
  ProviderContainer* container = &_container;
  DialogService::instance().showLoading(QStringLiteral("获取用户数据..."));
  try {
    auto request = user_module::userInfo();
    const UserInfoResponse answer = co_await std::move(request);
    // An absent code also differs from 200, so it lands here and is passed on as no code.
    if (answer.code != 200) {
      throw AppException(
          answer.code ? std::optional<int>(static_cast<int>(*answer.code)) : std::nullopt,
          answer.msg);
    }
    // A successful answer without data leaves the record as it was. An update reaches the listener
    // set in the constructor, which may add or remove the device tab.
    if (answer.data) container->read<UserDataNotifier>().updateUserData(answer.data->toJson());
  } catch (...) {
    account_flow::showFailure(std::current_exception());
  }
  DialogService::instance().closeLoading();
}
