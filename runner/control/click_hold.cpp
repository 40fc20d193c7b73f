#include "control/click_hold.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace {

ClickHold::Clock g_clock = nullptr;

ClickHold::TimePoint Now() {
  return g_clock != nullptr ? g_clock() : std::chrono::steady_clock::now();
}

}  // namespace

void ClickHold::SetClock(Clock now) { g_clock = now; }

void ClickHold::Start() { _started = Now(); }

void ClickHold::Watch(QWidget* widget) { widget->installEventFilter(this); }

bool ClickHold::holding() const {
  if (!_started) return false;
  const std::chrono::milliseconds interval(
      QGuiApplication::styleHints()->mouseDoubleClickInterval());
  return Now() - *_started < interval;
}

bool ClickHold::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Another button pressed while a swallowed one is down belongs to the same gesture.
      if (_swallowing || holding()) {
        _swallowing = true;
        return true;
      }
      return false;
    case QEvent::MouseMove:
      return _swallowing;
    case QEvent::MouseButtonRelease:
      if (!_swallowing) return false;
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) _swallowing = false;
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}
