/*
 * Builds the fixed frame of the dialog, a tab column beside a stretching page area, and swaps the
 * page inside it. The constructor makes the tabs but no page; start shows the first one. After
 * that a tab click goes through a debounce into selectPage, which deletes the old page, reports
 * the change and has showPage build the next.
 */
#include "screen/device/records/operation_window.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>

#include "commons/utils/debounce_throttle.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/commons/page_left_tab.h"
#include "screen/user/account/account_flow.h"

namespace {

VarnoDialogBoxOptions boxOptions(ProviderContainer& container, const OperationWindow::Options& o) {
  VarnoDialogBoxOptions options;
  options.title = o.title;
  // The tag is copied because the callback runs after `o` is gone; the container is held by
  // reference and has to outlive the box.
  options.onClose = [&container, tag = o.tag] {
    account_flow::dismiss(tag, false);
    container.read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::unset);
  };
  return options;
}

}  // namespace

// The base reads the title and tag before `options` is moved into the member, and _options is
// declared before _activePage, so the clamp sees the moved-in tabs. With two tabs a requested page
// 5 becomes 1. The tab list must not be empty, as the clamp needs an upper bound of at least 0.
OperationWindow::OperationWindow(ProviderContainer& container, Options options)
    : VarnoDialogBox(1200, 700, new QWidget, boxOptions(container, options)),
      _container(container),
      _options(std::move(options)),
      _activePage(std::clamp(_options.page, 0, int(_options.tabs.size()) - 1)) {
  auto* row = new QHBoxLayout(child());
  row->setContentsMargins(20, 12, 20, 20);
  row->setSpacing(0);
  auto* tabColumn = new QVBoxLayout;
  tabColumn->setSpacing(12);
  for (int index = 0; index < _options.tabs.size(); ++index) {
    auto* tab = new PageLeftTab(
        [this, index] {
          // The delayed call can outlive the window, so it holds a guarded pointer and does
          // nothing once the window is gone.
          QPointer<OperationWindow> self(this);
          Debounce::debounce(_options.debounceKey, std::chrono::milliseconds(300), [self, index] {
            if (self) self->selectPage(index);
          });
        },
        _options.tabs[index], index == _activePage, child());
    tab->setObjectName(QStringLiteral("pageTab%1").arg(index));
    _tabs << tab;
    tabColumn->addWidget(tab);
  }
  tabColumn->addStretch();
  auto* tabs = new QWidget(child());
  tabs->setFixedWidth(PageLeftTab::tabWidth);
  tabs->setLayout(tabColumn);
  tabColumn->setContentsMargins(0, 0, 0, 0);
  row->addWidget(tabs);
  row->addSpacing(16);
  _sessionEnd = onSessionEnd(container.read<UserDataNotifier>(),
                             [key = _options.debounceKey] { Debounce::cancel(key); });
}

void OperationWindow::start() { showPage(); }

void OperationWindow::selectPage(int page) {
  if (page == _activePage || page < 0 || page >= _tabs.size()) return;
  _activePage = page;
  for (int index = 0; index < _tabs.size(); ++index) _tabs[index]->setSelected(index == page);
  // The old page goes first, so that it takes no part in what the change reloads.
  delete _page;
  // Cleared before the callback, so pageWidget() answers null there and not a deleted page.
  _page = nullptr;
  if (_options.onPageChange) _options.onPageChange(page);
  showPage();
}

void OperationWindow::showPage() {
  _page = _options.buildPage(_activePage);
  _page->setParent(child());
  static_cast<QHBoxLayout*>(child()->layout())->addWidget(_page, 1);
  _page->show();
}
