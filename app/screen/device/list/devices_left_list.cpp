/*
 * Builds the device page's left column and moves its search field between two rows as the list is
 * widened or narrowed. Taps on the tabs and typed keywords end up in DeviceDataNotifier, whose
 * state the two tree pages follow, so this widget never passes phones to them. The width comes
 * from the user state instead, through a subscription that ends in applyWidth().
 */
#include "screen/device/list/devices_left_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <chrono>

#include "commons/detached_task.h"
#include "commons/utils/debounce_throttle.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "provider/device_data.h"
#include "provider/login_dialog.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"
#include "screen/commons/text_tab.h"
#include "screen/device/device_search_field.h"
#include "screen/device/list/devices_tree_all.h"
#include "screen/device/list/devices_tree_group.h"

using namespace std::chrono_literals;

const QStringList DevicesLeftList::tabTitles = {QStringLiteral("全部"), QStringLiteral("分组")};

DevicesLeftList::DevicesLeftList(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QWidget(this);
  top->setFixedHeight(52);
  _topRow = new QHBoxLayout(top);
  _topRow->setContentsMargins(10, 0, 10, 0);
  _topRow->setSpacing(8);
  _tabs = new TextTab(
      tabTitles, 0, [this](int index) { tapTab(index); }, {.height = 32}, top);
  _topRow->addWidget(_tabs, 1);
  column->addWidget(top);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: #EEEEEE; border: none;"));
  column->addWidget(divider);

  _searchRow = new QWidget(this);
  auto* searchRow = new QHBoxLayout(_searchRow);
  searchRow->setContentsMargins(10, 8, 10, 8);
  // The field starts with the keyword held in the state, so a newly built column shows the search
  // that is still in force.
  _search = deviceSearchField(
      32, _container.read<DeviceDataNotifier>().state().searchKeyword,
      [&container](const QString& keyword) {
        startDetached(container.read<DeviceDataNotifier>().filterDevices(keyword));
      },
      _searchRow);
  searchRow->addWidget(_search);
  column->addWidget(_searchRow);

  _pages = new QStackedWidget(this);
  _all = new DevicesTreeAll(_container, _pages);
  _group = new DevicesTreeGroup(_container, _pages);
  // The order of these two calls matters: the tab index from TextTab is used as the page index
  // here and as the tab passed to sortDeviceList().
  _pages->addWidget(_all);
  _pages->addWidget(_group);
  column->addWidget(_pages, 1);

  _user = _container.read<UserDataNotifier>().listen(
      [this](const UserDataState& state) { applyWidth(state.deviceListWidthStatus); });
  applyWidth(_container.read<UserDataNotifier>().state().deviceListWidthStatus);
  // The search is the account's: at the end of its session the text goes, and so does a search
  // still waiting for its pause, which would filter the next account's phones by it.
  _sessionEnd = onSessionEnd(_container.read<UserDataNotifier>(), [this] {
    _search->controller()->clear();
    Debounce::cancel(QStringLiteral("filterDevices"));
  });
}

int DevicesLeftList::currentTab() const { return _pages->currentIndex(); }

// Login is tested when the 300 ms pause ends, not at the tap. The column may be gone by then, so
// the widgets are reached through a QPointer, while the sort goes through the container pointer
// and runs even without them.
void DevicesLeftList::tapTab(int index) {
  QPointer<DevicesLeftList> self(this);
  ProviderContainer* container = &_container;
  Debounce::debounce(QStringLiteral("deviceTabIndexChanging"), 300ms, [self, container, index] {
    if (!container->read<UserDataNotifier>().state().isLoggedIn()) {
      login_dialog::show();
      return;
    }
    if (self) {
      self->_tabs->setSelectedIndex(index);
      self->_pages->setCurrentIndex(index);
    }
    container->read<DeviceDataNotifier>().sortDeviceList(index);
  });
}

void DevicesLeftList::applyWidth(int widthStatus) {
  const bool wide = widthStatus >= 1;
  // The parent tells which row holds the field now. A repeated status, such as 1 followed by 2, is
  // wide both times and returns without touching the layouts.
  if (wide == _wide && _search->parentWidget() != nullptr) {
    if (_search->parentWidget() == (wide ? _tabs->parentWidget() : _searchRow)) return;
  }
  _wide = wide;
  if (wide) {
    // Adding the field to a layout in another widget also gives it that widget as parent, which is
    // what the test above reads next time.
    _topRow->addWidget(_search, 1);
  } else {
    _searchRow->layout()->addWidget(_search);
  }
  _searchRow->setVisible(!wide);
}
