#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <vector>

#include "commons/utils/subscription.h"
#include "screen/commons/page_frame.h"

class DevicesControl;
class ProviderContainer;
class QHBoxLayout;

// The device page of the home frame, titled "设备": the device list on the left, in a column
// whose width follows the session's width status over 300 ms, a 1-wide divider, and the control
// panel. The list is built only while its column is at least the normal width wide. The page
// lives as long as the home frame, so its tiles and scroll position survive page switches.
class DeviceScreen : public PageFrame {
  Q_OBJECT

 public:
  explicit DeviceScreen(ProviderContainer& container, QWidget* parent = nullptr);

  DevicesControl* control() const { return _control; }
  QWidget* leftColumn() const { return _leftColumn; }
  // The device list while it is built, else null.
  QWidget* leftList() const { return _leftList; }

  static constexpr int animationMs = 300;

 private:
  void setColumnWidth(int width);

  ProviderContainer& _container;
  QWidget* _leftColumn;
  QPointer<QWidget> _leftList;
  DevicesControl* _control;
  QVariantAnimation _widthAnimation;
  std::vector<Subscription> _subscriptions;
};
