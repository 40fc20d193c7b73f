#include "control/click_hold.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include "control/input_clock.h"

ClickHold::ClickHold() { InputClock::Install(); }

void ClickHold::Start() {
  const InputClock* clock = InputClock::Get();
  _heldFrom = clock != nullptr ? clock->latest_press() : std::nullopt;
  _activated = false;
}

void ClickHold::End() {
  _heldFrom.reset();
  _activated = false;
  _swallowing = false;
}

bool ClickHold::Holds(std::uint64_t timestamp) const {
  // A press without a stamp was made up by a program, not by the user's hand.
  if (!_heldFrom || timestamp == 0) return false;
  const std::int64_t interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  // A press stamped a little before the interval's start (handled after the window appeared)
  // is held all the more; one of another count of the clock is not the opening click's.
  return InputClock::SameCount(timestamp, *_heldFrom) &&
         InputClock::Distance(timestamp, *_heldFrom) < interval;
}

bool ClickHold::holding() const {
  const InputClock* clock = InputClock::Get();
  const std::optional<std::uint64_t> now = clock != nullptr ? clock->now() : std::nullopt;
  return now && Holds(*now);
}

void ClickHold::FollowWindow(const QEvent& event) {
  switch (event.type()) {
    case QEvent::Show:
      Start();
      break;
    case QEvent::Hide:
      End();
      break;
    case QEvent::WindowActivate:
      _activated = true;
      break;
    case QEvent::WindowDeactivate:
      // A deactivation still on its way from before (the click that raised the window may
      // have activated the main window first) does not end the hold that click began.
      if (_activated) End();
      break;
    default:
      break;
  }
}

bool ClickHold::TakesPress(const QMouseEvent& press) {
  // With no other button down the press begins a gesture of its own, held or not by its
  // stamp; another button pressed during a gesture belongs to it.
  if ((press.buttons() & ~press.button()) == Qt::NoButton) _swallowing = Holds(press.timestamp());
  return _swallowing;
}

bool ClickHold::TakesMoveOrRelease(const QMouseEvent& event) {
  if (!_swallowing) return false;
  // With every button up the held gesture is over: a move then is no part of it.
  if (event.buttons() == Qt::NoButton) {
    _swallowing = false;
    return event.type() == QEvent::MouseButtonRelease;
  }
  return true;
}

bool ClickHold::Takes(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return TakesPress(static_cast<const QMouseEvent&>(event));
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      return TakesMoveOrRelease(static_cast<const QMouseEvent&>(event));
    default:
      return false;
  }
}
