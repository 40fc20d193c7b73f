#pragma once

#include <cstdint>
#include <optional>

class QEvent;
class QMouseEvent;

// Keeps the rest of a click that began before a window appeared from reaching the phone. A
// double click on a phone's tile opens its window under the pointer between the two clicks, so
// the second press lands in the window.
//
// The hold is judged on the events' own time stamps, never on when the main thread handles
// them. When the window is shown or brought forward, the hold takes the stamp of the latest
// button press the application had handled (InputClock): the click that opened or raised the
// window began there. A press stamped less than the platform's double-click interval after it
// is the second press of a double click begun before the window appeared (Qt pairs two presses
// by the same rule, whichever window each lands in), so it is held, with the moves and the
// release that follow while its button is down; a press stamped later is the user's own, and
// so is one stamped more than a minute before it (the clock has begun a new count). A
// press with no other button down begins a gesture of its own, so a held press whose release
// went elsewhere holds nothing after it. The hold ends when the window hides or loses the
// activation it took since it appeared. Main thread.
class ClickHold {
 public:
  // Installs the input clock when the program has not yet.
  ClickHold();

  // The window was shown or brought forward: presses within the interval after the latest
  // press handled so far are held.
  void Start();
  // The window's own events: its showing starts the hold, its hiding or the loss of the
  // activation it took ends it.
  void FollowWindow(const QEvent& event);
  // Whether a mouse event on the window or one of its input buttons is held: the caller drops
  // it. Other events are never held.
  bool Takes(const QEvent& event);
  // Whether a press stamped at `timestamp` would be held.
  bool Holds(std::uint64_t timestamp) const;
  // Whether a press now would be held, the time on the events' clock as the input clock tells
  // it.
  bool holding() const;

 private:
  bool TakesPress(const QMouseEvent& press);
  bool TakesMoveOrRelease(const QMouseEvent& event);
  void End();

  std::optional<std::uint64_t> _heldFrom;  // the stamp the interval runs from; none: no hold
  bool _activated = false;                 // the window took the activation since it appeared
  bool _swallowing = false;                // a held gesture's button is still down
};
