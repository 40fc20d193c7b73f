#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>

#include "database/device.h"

class ProviderContainer;

// The clicks on the device list's rows that wait out the double-click interval before they act:
// the first click of a double click must place nothing, since placing shows the loading overlay
// at once, which would take the second click (and the double click places the phone itself).
// They are kept here by phone rather than by the row widget, so that a click still acts when
// its row is rebuilt by a sync or scrolled out of view meanwhile, and a double click on the
// rebuilt row still cancels it. One for the provider container; its clicks go with it.
//
// A click belongs to the control area it was made in: once that is emptied (a logout, a forced
// logout, a user switch, the clearing before a login, "清理"), the click places nothing and asks
// nothing. It acts on the phone as its row stands when it fires, not as it stood at the click.
class PendingRowClicks {
 public:
  explicit PendingRowClicks(ProviderContainer& container);
  ~PendingRowClicks();
  PendingRowClicks(const PendingRowClicks&) = delete;
  PendingRowClicks& operator=(const PendingRowClicks&) = delete;

  // A click on the phone's row: once the double-click interval has passed without a double
  // click, the phone is placed in the control area, or taken out when it is there, at most once
  // in 500 ms per phone.
  void click(const Device& device);
  // A double click on the phone's row: its first click acts no more.
  void cancel(const QString& deviceId);

 private:
  // Reads the phone's row again and places it or takes it out, unless the control area the
  // click was made in has been emptied (`area` is its emptied count at the click).
  QCoro::Task<void> act(QString deviceId, std::uint64_t area);
  bool areaEmptiedSince(std::uint64_t area) const;

  ProviderContainer& _container;
  QSet<QString> _keys;  // of the clicks waiting
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
