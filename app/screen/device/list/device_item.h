#pragma once

#include <QWidget>

#include "commons/utils/subscription.h"
#include "database/device.h"
#include "provider/device_item_status.h"

class DeviceRowWatch;
class FittedNameLabel;
class ProviderContainer;
class QHBoxLayout;
class QLabel;
class TreeTickBox;
class VarnoContextMenu;

// One phone of the device page's left list: its tick box (a grey square for a phone that may not
// be placed), picture, name, badge, time left and connection dot. A click places the phone in
// the control area or takes it out once it can no longer become a double click, a double click
// opens its control window, and a right click offers the phone's operations. A row on its own
// listens to the states itself; a list's rows share the list's DeviceRowWatch.
class DevicesItem : public QWidget {
  Q_OBJECT

 public:
  DevicesItem(ProviderContainer& container, Device device, QWidget* parent = nullptr);
  DevicesItem(ProviderContainer& container, Device device, DeviceRowWatch& watch,
              QWidget* parent = nullptr);

  const Device& device() const { return _device; }
  bool isTicked() const { return _ticked; }
  TreeTickBox* tickBox() const { return _box; }
  // Where the badge stands for the present width status: none, under or beside the name.
  enum class BadgePlace { none, under, beside };
  BadgePlace badgePlace() const { return _badgePlace; }
  QString timeLeftText() const;
  QColor timeLeftColor() const;
  QColor dotColor() const { return _dotColor; }

  // The right-click menu as it opens now (owned by the caller).
  VarnoContextMenu* buildMenu();
  // Opens the phone's control window, asking for consent first where that is needed.
  void open();

  static constexpr int rowHeight = 42;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DevicesItem(ProviderContainer& container, Device device, DeviceRowWatch* watch, QWidget* parent);
  void refresh();
  void placeBadge(int widthStatus);
  void toggle();

  ProviderContainer& _container;
  DeviceRowWatch* _watch = nullptr;
  Device _device;
  DeviceItemCheckableAttribute _badge;
  TreeTickBox* _box = nullptr;
  QWidget* _nameColumn = nullptr;
  QWidget* _badgeUnder = nullptr;
  QWidget* _badgeBeside = nullptr;
  QLabel* _timeLeft = nullptr;
  BadgePlace _badgePlace = BadgePlace::none;
  bool _ticked = false;
  // Whether the next release ends a double click (and so is no click of its own).
  bool _endingDoubleClick = false;
  QColor _dotColor;
  Subscription _data;
  Subscription _manager;
  Subscription _user;
};
