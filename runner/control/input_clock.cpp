#include "control/input_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <algorithm>

namespace {

InputClock* g_inputClock = nullptr;
InputClock::SteadyClock g_steadyClock = nullptr;

InputClock::SteadyTime SteadyNow() {
  return g_steadyClock != nullptr ? g_steadyClock() : std::chrono::steady_clock::now();
}

// The events that carry the user's hand: buttons, moves, the wheel, keys and touches. Enter,
// leave and hover events are made up by Qt and carry no stamp of their own.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

void InputClock::Install() {
  if (g_inputClock != nullptr) return;
  // Owned by the application, so it goes with it.
  g_inputClock = new InputClock();
  g_inputClock->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(g_inputClock);
}

const InputClock* InputClock::Get() { return g_inputClock; }

void InputClock::SetSteadyClock(SteadyClock now) { g_steadyClock = now; }

std::int64_t InputClock::Distance(std::uint64_t stamp, std::uint64_t from) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(stamp - from));
}

bool InputClock::SameCount(std::uint64_t stamp, std::uint64_t from) {
  const std::int64_t distance = Distance(stamp, from);
  return distance >= -kSameCount && distance <= kSameCount;
}

bool InputClock::Follows(std::uint64_t stamp, const std::optional<std::uint64_t>& latest) {
  // A stamp a little before the latest is an event handled late, or seen again.
  return !latest || Distance(stamp, *latest) > 0 || !SameCount(stamp, *latest);
}

std::optional<std::uint64_t> InputClock::now() const {
  if (!_latest) return std::nullopt;
  const auto since =
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyNow() - _latestHandled);
  return *_latest + static_cast<std::uint64_t>(std::max<std::int64_t>(0, since.count()));
}

bool InputClock::eventFilter(QObject* watched, QEvent* event) {
  if (!IsUserInput(event->type())) return QObject::eventFilter(watched, event);
  // An event passed on from a child to its parent is seen again with the same stamp; events
  // that a program makes up without a stamp carry 0. On one platform every stamp comes from
  // the same clock, so the latest is the one furthest on, across the wrap as well.
  const std::uint64_t stamp = static_cast<QInputEvent*>(event)->timestamp();
  if (stamp == 0) return false;
  if (Follows(stamp, _latest)) {
    _latest = stamp;
    _latestHandled = SteadyNow();
  }
  const bool press = event->type() == QEvent::MouseButtonPress ||
                     event->type() == QEvent::MouseButtonDblClick ||
                     event->type() == QEvent::TouchBegin;
  if (press && Follows(stamp, _latestPress)) _latestPress = stamp;
  return false;
}
