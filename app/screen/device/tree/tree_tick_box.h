#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "commons/widgets/tappable_widget.h"
#include "database/device.h"

enum class TickState { none, partial, all };

// How a list of shown phones stands against a selection: all ticked, some, or none (also for an
// empty list, which has nothing to tick), and the phones not ticked yet.
struct TickSummary {
  TickState state = TickState::none;
  std::vector<Device> unticked;
};
TickSummary summarizeTicks(const std::vector<Device>& shown, const QSet<QString>& selectedIds);
// The state alone, without copying the phones not ticked.
TickState tickStateOf(const std::vector<Device>& shown, const QSet<QString>& selectedIds);

// The tick box of the device trees: ticked, partly ticked or empty; an empty grey square while
// nothing can be ticked. A tap reports the wanted change: true (tick) from empty, false (untick)
// from ticked or partly ticked.
class TreeTickBox : public TappableWidget {
  Q_OBJECT

 public:
  explicit TreeTickBox(std::function<void(bool)> onChanged, QWidget* parent = nullptr);

  void setState(TickState state, bool available = true);
  TickState state() const { return _state; }
  bool available() const { return _available; }

  static constexpr int size = 18;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  std::function<void(bool)> _onChanged;
  TickState _state = TickState::none;
  bool _available = true;
};
