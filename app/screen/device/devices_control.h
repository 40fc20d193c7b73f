#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QSizeF>
#include <QWidget>
#include <vector>

#include "commons/utils/subscription.h"
#include "commons/utils/varno_orrin_menu_bar/lib/orrin_menu_bar.h"
#include "database/device.h"
#include "database/device_group_info.h"

class DeviceTileGrid;
class PromotionBannerView;
class ProviderContainer;
class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class VarnoDropdownButton;
class VarnoSwitch;
class SelectAllBox;
class WidthArrow;

// The control panel of the device page: a toolbar that changes and uses the control-area
// selection (clear, select all, invert, first N, sync switch, the four menu bars, the zoom),
// the promotion strip, the grid of phone tiles (or the guidance when no phone is placed) with
// the arrows that widen and narrow the device list, and a footer with the selection's count.
// Redrawn from the settings, device data, device manager, session and promotion states.
class DevicesControl : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesControl(ProviderContainer& container, QWidget* parent = nullptr);
  ~DevicesControl() override;

  // The state as last built.
  bool isLandscape() const { return _isLandscape; }
  int widthStatus() const { return _widthStatus; }
  QSizeF tileSize() const;
  const std::vector<DeviceGroupInfo>& groupSummaries() const { return _groupSummaries; }
  const std::vector<Device>& panelDevices() const { return _orderedDevices; }
  Qt::CheckState selectAllState() const;

  // Parts, for the page and its tests.
  QToolButton* clearButton() const { return _clear; }
  SelectAllBox* selectAllBox() const { return _selectAll; }
  QToolButton* invertButton() const { return _invert; }
  VarnoDropdownButton* firstNButton() const { return _firstN; }
  VarnoSwitch* syncSwitch() const { return _sync; }
  QLabel* zoomLabel() const { return _zoomLabel; }
  QComboBox* zoomBox() const { return _zoom; }
  QList<OrrinMenuBar*> menuBars() const { return _bars; }
  QWidget* rightArrow() const;
  QWidget* leftArrow() const;
  PromotionBannerView* banner() const { return _banner; }
  QWidget* emptyGuidance() const { return _empty; }
  DeviceTileGrid* grid() const { return _grid; }
  QLabel* footer() const { return _footer; }

  // Toolbar actions, each after the login check.
  void onClear();
  void onSelectAll();
  void onInvert();
  void onFirstN(const QString& entry);
  void onSyncChanged(bool on);
  void onZoomChosen(const QString& level);

  // The menu bar of a kind: 1 file transfer, 2 batch management, 3 cloud-phone functions,
  // 4 cloud-phone management.
  OrrinMenuBar* _showOrrinMenuBar(int width, int kind);
  QList<OrrinMenuItemPtr> _makeFileMenus();
  QList<OrrinMenuItemPtr> _makeBatchManager();
  QList<OrrinMenuItemPtr> _makeBatchFunction();
  QList<OrrinMenuItemPtr> _makePhoneManager();

  // The batch actions of the menus by name; `type` is the root switch's (1 on).
  QCoro::Task<void> _inkWellSubMenu(QString name, int type = -1);
  // Whether an action on the selection may go on (asks the view-only hint when needed).
  QCoro::Task<bool> _judgeAccessDevice();
  QCoro::Task<void> _changeDeviceBrand();
  QCoro::Task<void> _showRestartClockingDialog(int page);
  QCoro::Task<void> _showAuthorizationDialog(int page);
  QCoro::Task<void> _showDeviceTransfer(int page);
  void copyIds();
  QCoro::Task<void> moveToGroup(QString groupId);
  void rename();
  void forcedRefresh();

  // The zoom table's keys in order, and the factor of a level (1.0 when unknown).
  static const QStringList& zoomLevels();

 private:
  void scheduleBuild();
  void build();
  void rebuildMenuBars();
  QCoro::Task<void> queryDevices();
  QCoro::Task<void> queryGroups();
  bool requireLogin();
  QWidget* buildToolbar();
  QWidget* buildEmptyGuidance();
  // The view-only phone lent to the user that is first in the panel list and selected, if any.
  std::optional<Device> firstViewOnlySelected() const;
  // Answers whether the action may go on: shows the view-only hint unless it is not needed.
  QCoro::Task<bool> passViewOnlyHint();
  std::vector<Device> selectedOperableDevices() const;

  ProviderContainer& _container;
  bool _isLandscape = false;
  int _widthStatus = 0;
  std::vector<DeviceGroupInfo> _groupSummaries;
  std::vector<Device> _orderedDevices;
  std::uint64_t _deviceQueries = 0;
  std::uint64_t _groupQueries = 0;
  bool _buildPending = false;
  int _barsBuiltForStatus = -2;

  QToolButton* _clear = nullptr;
  SelectAllBox* _selectAll = nullptr;
  QToolButton* _invert = nullptr;
  VarnoDropdownButton* _firstN = nullptr;
  VarnoSwitch* _sync = nullptr;
  QWidget* _barsBox = nullptr;
  QList<OrrinMenuBar*> _bars;
  QLabel* _zoomLabel = nullptr;
  QComboBox* _zoom = nullptr;
  WidthArrow* _right = nullptr;
  QWidget* _arrowGap = nullptr;
  WidthArrow* _left = nullptr;
  PromotionBannerView* _banner = nullptr;
  QStackedWidget* _tileStack = nullptr;
  QWidget* _empty = nullptr;
  DeviceTileGrid* _grid = nullptr;
  QLabel* _footer = nullptr;
  std::vector<Subscription> _subscriptions;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
