#pragma once

#include "commons/device_tree_type.h"
#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"
#include "database/device.h"

class FittedNameLabel;
class ProviderContainer;
class QLabel;
class TreeTickBox;

// One phone of the operation dialogs' selection tree: tick box (a grey square while the phone
// may not be ticked in this tree), icon, name, and its badge or time left. A click on an enabled
// row flips its tick (at most once per 500 ms per phone), as does the tick box.
class DevicesItemCommon : public TappableWidget {
  Q_OBJECT

 public:
  DevicesItemCommon(ProviderContainer& container, Device device, DeviceTreeType type,
                    QWidget* parent = nullptr);

  const Device& device() const { return _device; }
  bool isEnabledRow() const { return _enabled; }
  bool isTicked() const { return _ticked; }
  TreeTickBox* tickBox() const { return _box; }

  static constexpr int rowHeight = 32;

 protected:
  void onTap() override;

 private:
  void refresh();
  void select(bool tick);

  ProviderContainer& _container;
  Device _device;
  DeviceTreeType _type;
  TreeTickBox* _box = nullptr;
  bool _enabled = false;
  bool _ticked = false;
  Subscription _state;
};
