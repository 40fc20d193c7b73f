#pragma once

#include <QObject>
#include <chrono>
#include <optional>

class QWidget;

// Keeps the rest of a click that began before a window appeared from reaching the phone. A
// double click on a phone's tile opens its window under the pointer between the two clicks, so
// the second press lands in the window: for the platform's double-click interval after the
// window is shown or brought forward, presses on the widgets watched are swallowed, and so are
// the moves and the release that belong to them. A press after the interval goes through.
// Main thread.
class ClickHold : public QObject {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = TimePoint (*)();

  // The clock the interval is measured by (none: the steady clock), for tests.
  static void SetClock(Clock now);

  // The window was shown or brought forward: the interval starts now.
  void Start();
  // Swallows the widget's presses as above (the widget must outlive the hold or be watched
  // no more).
  void Watch(QWidget* widget);
  // Whether a press now would be swallowed.
  bool holding() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<TimePoint> _started;
  bool _swallowing = false;  // a swallowed press's button is still down
};
