#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "commons/utils/subscription.h"
#include "database/change_stream.h"
#include "database/device.h"
#include "provider/device_data.h"
#include "screen/device/list/device_list_parts.h"

class DeviceRowWatch;
class DevicesItem;
class DevicesExpireFoot;
class DevicesTreeExpire;
class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReorderColumn;
class TreeTickBox;
class VarnoPopupMenu;

// The left list's "全部" page: every phone matching the search, in the chosen order, with the box
// that places all of them in the control area or takes them out, the count, the refresh and
// sort buttons, drag handles in the custom order and the expiring phones' warning at the foot.
// Only the rows in view exist as widgets.
class DevicesTreeAll : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesTreeAll(ProviderContainer& container, QWidget* parent = nullptr);
  ~DevicesTreeAll() override;

  // The sort choices of this page (without the group orders).
  const std::vector<SortItem>& sortChoices() const { return _choices; }
  TreeTickBox* tickBox() const { return _frame.box; }
  QString countText() const;
  bool showsSaveOrder() const;
  // The not-found message while it is shown, else empty.
  QString notFoundText() const;
  // The rows built now (those in view), in list order.
  std::vector<DevicesItem*> rows() const;
  const std::vector<Device>& devices() const { return *_devices; }
  ReorderColumn* rowColumn() const { return _frame.column; }
  VarnoPopupMenu* sortMenu() const { return _menu; }
  QPushButton* refreshButton() const { return _refresh; }
  DevicesTreeExpire* expireList() const;

 private:
  void onState();
  void listen();
  void showDevices();
  void refreshHeader();
  void rebuildSortMenu();
  void dropRow(int from, int to);

  ProviderContainer& _container;
  std::vector<SortItem> _choices;
  using DeviceList = std::shared_ptr<const std::vector<Device>>;
  DeviceList _devices = std::make_shared<const std::vector<Device>>();
  // The query's inputs the stream was made with; the state's tab decides which sort it uses.
  QString _keyword, _sortField, _sortType;
  int _tabIndex = 0;
  // Whether the rows shown are in this page's custom order, the only order a drop may save.
  bool _customRows = false;
  bool _rowsHandled = false;  // whether the rows built have drag handles

  device_list::ListPageFrame _frame;  // the page's parts, built once
  DeviceRowWatch* _watch = nullptr;
  QPushButton* _refresh = nullptr;
  VarnoPopupMenu* _menu = nullptr;
  std::unique_ptr<DevicesExpireFoot> _foot;
  QLabel* _notFound = nullptr;
  StreamSubscription _stream;
  Subscription _state;
};
