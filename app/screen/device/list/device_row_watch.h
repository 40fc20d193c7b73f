#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include "commons/utils/subscription.h"

class ProviderContainer;

// What the phone rows of one list show beside their phone, read once per change for all of
// them: which phones are placed in the control area, and the list's width status (where the
// badges stand). The rows in view listen to it instead of each listening to the states; a row
// repaints only when what it shows changed.
class DeviceRowWatch : public QObject {
  Q_OBJECT

 public:
  explicit DeviceRowWatch(ProviderContainer& container, QObject* parent = nullptr);

  bool isPlaced(const QString& deviceId) const { return _placed.contains(deviceId); }
  const QSet<QString>& placed() const { return _placed; }
  int widthStatus() const { return _widthStatus; }

 signals:
  // The placed phones or the connection states changed.
  void changed();
  // The device data changed (the placed phones among it); before changed().
  void placedChanged();
  void widthChanged(int widthStatus);

 private:
  QSet<QString> _placed;
  int _widthStatus = 0;
  Subscription _data;
  Subscription _manager;
  Subscription _user;
};
