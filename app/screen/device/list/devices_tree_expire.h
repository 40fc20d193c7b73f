#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "database/device.h"

class ProviderContainer;
class QVBoxLayout;

// The phones with less than k whole days left, for k = 1 … 7 (index k - 1); an expired phone
// counts under 1, one with 7 or more days left or without readable times in none.
std::array<int, 7> expiryBuckets(const std::vector<Device>& devices);

// The warning at the foot of the device lists: how many phones are about to expire, with the
// count per day left while the pointer rests on it, and the way to the renewal page.
class DevicesTreeExpire : public QWidget {
  Q_OBJECT

 public:
  DevicesTreeExpire(ProviderContainer& container, std::vector<Device> devices,
                    QWidget* parent = nullptr);

  bool isHovering() const { return _hovering; }
  // The day lines on screen, as plain text ("到期时间小于2天:  2台").
  QStringList dayLines() const;
  QWidget* warningBar() const { return _bar; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHovering(bool hovering);

  ProviderContainer& _container;
  std::vector<Device> _devices;
  bool _hovering = false;
  QWidget* _lines = nullptr;
  QVBoxLayout* _linesLayout = nullptr;
  QWidget* _bar = nullptr;
};

// The foot of a device list: the warning for the phones the expiry map holds under "lumoyun",
// shown in `layout` while there are any and rebuilt only when they change.
class DevicesExpireFoot {
 public:
  DevicesExpireFoot(ProviderContainer& container, QVBoxLayout* layout, QWidget* parent)
      : _container(container), _layout(layout), _parent(parent) {}

  void update();
  DevicesTreeExpire* panel() const { return _panel; }

 private:
  ProviderContainer& _container;
  QVBoxLayout* _layout;
  QWidget* _parent;
  std::vector<Device> _shown;
  DevicesTreeExpire* _panel = nullptr;
};
