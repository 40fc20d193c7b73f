#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>
#include <cstdint>
#include <string>

#include "control/input_pacer.h"

class CDialogLumoForm;
class PodRegistry;
class QInputMethodEvent;
class QKeyEvent;

// A touch as the phone's client gets it: the point on the upright phone canvas and that
// canvas's size (16-bit on the wire).
struct TouchPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t canvas_width = 0;
  std::uint16_t canvas_height = 0;
};

// A point of a picture area of size `area`. While the view is turned (a portrait frame shown a
// quarter turn anticlockwise), the point is mapped back onto the upright frame.
TouchPoint MapTouch(QPoint point, QSize area, bool rotated);

// A Windows virtual-key code for the keys sent to the phone as keys (backspace, enter, escape
// and the four arrows); -1 for every other key.
std::int32_t VirtualKeyOf(int qt_key);

// The page key that a wheel turn sends: away from the user (positive delta) pages up.
// Linux codes for the "baiduyun" stack, Android codes for the others.
std::int32_t WheelKeyCode(int delta, const std::string& supplier_code);

// The input side of a control window: left-button touches, wheel turns, keys, typed and pasted
// text and the side-key buttons go to the bound session's client and, while the sync flag is
// on, to the pod registry's broadcast with the window's device id. Input runs in order; a
// typed character holds later input back for 200 ms (not on "baiduyun" phones).
class ControlInput {
 public:
  enum class SideKey { kVolumeUp, kVolumeDown, kBack, kHome, kAppSwitch };

  explicit ControlInput(CDialogLumoForm& window);

  void MouseDown(QPoint point);
  void MouseUp(QPoint point);
  void MouseMove(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void Wheel(int delta);
  // Key presses offered by the message hook: keys of the key map, then the typed text or a
  // paste.
  void KeyPress(const QKeyEvent& event);
  // Text an input method committed (pinyin, kana, any composed text): sent as typed text is.
  // A pre-edit alone sends nothing.
  void InputMethod(const QInputMethodEvent& event);
  void SideButton(SideKey key);
  // Drops input still waiting (the window goes).
  void Cancel() { _pacer.Cancel(); }
  bool idle() const { return _pacer.idle(); }

 private:
  void Touch(std::uint8_t action, TouchPoint touch);
  void VirtualKey(std::int32_t virtual_key);
  void Character(const std::string& text);
  void Paste();
  // The registry to mirror input through while the sync flag is on; none otherwise.
  PodRegistry* Mirror() const;

  CDialogLumoForm& _window;
  InputPacer _pacer;
};
