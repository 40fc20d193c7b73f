/*
 * Hosts the scheduled restart page: a dialog box with tabs on the left and, on the right, one view
 * that is replaced at each switch. The constructor uses switchPage for the first view as well, so
 * that call comes after the tabs and the content area exist. The close icon and the end of the
 * session both go through resetValues, which restores state kept outside this widget; closePage
 * also dismisses the overlay.
 */
#include "screen/device/schedule/device_restart.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "commons/widgets/varno_dialog_box.h"
#include "provider/device_tree.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/commons/page_left_tab.h"
#include "screen/device/schedule/device_restart_clocking_config.h"
#include "screen/device/schedule/device_restart_clocking_list.h"
#include "screen/user/account/account_flow.h"

const QString DeviceRestart::tag = QStringLiteral("deviceRestart");
const QStringList DeviceRestart::titles = {QStringLiteral("定时重启"),
                                           QStringLiteral("定时重启列表")};

DeviceRestart::DeviceRestart(ProviderContainer& container, int initialPage, QWidget* parent)
    : QWidget(parent), _container(container), _activePage(initialPage) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* tabs = new QWidget;
  tabs->setFixedWidth(144);
  auto* tabColumn = new QVBoxLayout(tabs);
  tabColumn->setContentsMargins(12, 16, 12, 16);
  tabColumn->setSpacing(16);
  for (int index = 0; index < titles.size(); ++index) {
    auto* tab =
        new PageLeftTab([this, index] { switchPage(index); }, titles[index], index == _activePage);
    _tabs << tab;
    tabColumn->addWidget(tab);
  }
  tabColumn->addStretch();
  row->addWidget(tabs);

  _content = new QWidget;
  auto* contentLayout = new QVBoxLayout(_content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(_content, 1);

  VarnoDialogBoxOptions options;
  options.title = QStringLiteral("定时重启管理");
  options.titleAlignment = Qt::AlignCenter;
  options.titleStyle = {QColor::fromRgba(0xFF202020), 16, true};
  options.onClose = [this] { closePage(); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new VarnoDialogBox(1000, 600, body, options));

  switchPage(_activePage);
  _sessionEnd = onSessionEnd(container.read<UserDataNotifier>(), [this] { resetValues(); });
}

// The restart values and the tree mode are shared state that outlives this widget, so without this
// reset they would carry over after the page has closed.
void DeviceRestart::resetValues() {
  restart_config::reset();
  _container.read<DeviceTreeNotifier>().setDeviceTreeType(DeviceTreeType::unset);
}

// There is no early return for the page already active: the constructor passes the current page to
// get its first view, and choosing a tab again rebuilds its view.
void DeviceRestart::switchPage(int page) {
  _activePage = page;
  for (int index = 0; index < _tabs.size(); ++index) _tabs[index]->setSelected(index == page);
  // Deleting a widget also takes it out of its layout. On the first call the pointer is null,
  // which delete ignores.
  delete _view;
  // Page 0 is the configuration, any other number the list. Building the configuration view sets
  // the shared restart values back to their defaults, so entries made before a switch are not
  // kept.
  _view = page == 0 ? static_cast<QWidget*>(new DeviceRestartClockingConfig(_container))
                    : static_cast<QWidget*>(new DeviceRestartClockingList());
  _content->layout()->addWidget(_view);
}

void DeviceRestart::closePage() {
  // The reset uses the container member, so it runs before the call that takes this page down.
  resetValues();
  account_flow::dismiss(tag);
}
