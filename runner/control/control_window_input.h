#pragma once

#include <QObject>
#include <cstdint>

#include "control/click_hold.h"
#include "control/control_input.h"

class CDialogLumoForm;
class QMouseEvent;
class QWheelEvent;
struct WindowMessage;

// The control window's input as the user gives it: the pointer and the wheel on the window,
// the keys and committed text that the main thread's message hook offers, and the side-key
// buttons, each turned into input for the phone (ControlInput). Every mouse event on the window
// and on the side-key buttons passes the hold (ClickHold) first, so the rest of a click begun
// before the window appeared reaches nothing. Main thread.
class ControlWindowInput : public QObject {
 public:
  explicit ControlWindowInput(CDialogLumoForm& window);

  // Wires the side-key buttons to their keys and puts them behind the hold. Once the window's
  // controls exist.
  void AttachSideKeys();
  // The window was brought forward: the rest of a click under way is held.
  void HoldClicks() { _hold.Start(); }
  bool holds_clicks() const { return _hold.holding(); }
  bool holds_press_at(std::uint64_t timestamp) const { return _hold.Holds(timestamp); }

  // Keys and committed text of the message hook, taken once where they are first delivered.
  void PreTranslate(const WindowMessage& message);
  // Drops input still waiting (the window goes).
  void Cancel() { _input.Cancel(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's own pointer and wheel events; true when the event is used up.
  bool OnWindowEvent(QEvent& event);
  bool OnWheel(QWheelEvent& event);

  CDialogLumoForm& _window;
  ControlInput _input;
  ClickHold _hold;
};
