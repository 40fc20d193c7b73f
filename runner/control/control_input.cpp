/*
 * Turns mouse, wheel, key and text input into calls on the bound session's client. The public
 * methods filter and translate the input, then hand the pacer a closure that does the sending.
 * Each closure looks up the session and its client when it runs, because the binding may have
 * changed or gone while the input waited; nothing is sent to a client that is missing. After its
 * own phone's call, a closure asks for the mirror registry and, if there is one, broadcasts the
 * same input under this window's device id.
 */
#include "control/control_input.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <algorithm>
#include <chrono>

#include "control/dialog_lumo_form.h"
#include "i_uni_brix_client.h"
#include "sessions/brix_item.h"
#include "sessions/pod_registry.h"
#include "sessions/session_host.h"

namespace {

constexpr std::uint8_t kTouchDown = 0;
constexpr std::uint8_t kTouchUp = 1;
constexpr std::uint8_t kTouchMove = 2;
// A move this close to the picture area's top or left edge, or beyond it, ends the touch.
constexpr int kMoveMargin = 4;
constexpr std::chrono::milliseconds kCharacterPause{200};
constexpr char kBaiduyun[] = "baiduyun";

// Clamping comes before the narrowing cast, which would otherwise wrap: a side of 70000 becomes
// 65535 here, not 4464, and a negative one becomes 0.
std::uint16_t CanvasSide(int side) {
  return static_cast<std::uint16_t>(std::clamp(side, 0, 65535));
}

// Characters that went to the phone as keys (backspace, enter, escape).
bool SentAsKey(const QString& text) {
  // The whole text must be that one character, so longer text that merely contains a return is not
  // filtered out.
  return text == QChar(8) || text == QChar(13) || text == QChar(27);
}

// Ctrl+V can arrive as the control character 22; the key sequence test adds the platform's other
// paste shortcuts.
bool IsPaste(const QKeyEvent& event) {
  return event.text() == QChar(22) || event.matches(QKeySequence::Paste);
}

}  // namespace

TouchPoint MapTouch(QPoint point, QSize area, bool rotated) {
  // Worked example for a turned 800 × 400 area: the point (100, 50) becomes x = 400 - 50 = 350 and
  // y = 100 on a 400 × 800 canvas. The sides are exchanged together with the coordinates, so both
  // describe the same upright frame.
  if (!rotated) {
    return {point.x(), point.y(), CanvasSide(area.width()), CanvasSide(area.height())};
  }
  return {area.height() - point.y(), point.x(), CanvasSide(area.height()),
          CanvasSide(area.width())};
}

std::int32_t VirtualKeyOf(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    default:
      return -1;
  }
}

// Only the sign of the delta counts, not its size: 120 and 240 each give a single page-up key.
std::int32_t WheelKeyCode(int delta, const std::string& supplier_code) {
  const bool away = delta > 0;
  if (supplier_code == kBaiduyun) return away ? 104 : 109;
  return away ? 92 : 93;
}

ControlInput::ControlInput(CDialogLumoForm& window) : _window(window) {}

PodRegistry* ControlInput::Mirror() const {
  // Read before every input: the UI application may switch sync mode at any time.
  return _window.host().sync_mode() ? _window.registry() : nullptr;
}

void ControlInput::MouseDown(QPoint point) {
  Touch(kTouchDown, MapTouch(point, _window.picture_size(), _window.rotated()));
}

void ControlInput::MouseUp(QPoint point) {
  Touch(kTouchUp, MapTouch(point, _window.picture_size(), _window.rotated()));
}

void ControlInput::MouseMove(QPoint point, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers modifiers) {
  // Exactly the left button: a move with another button, shift or control held is no touch.
  if (buttons != Qt::LeftButton || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
    return;
  }
  // The limits differ by edge. In a 400 × 800 area x = 5 to 399 is inside, while 4 or 400 lifts
  // the touch.
  const QSize area = _window.picture_size();
  const bool inside = point.x() > kMoveMargin && point.x() < area.width() &&
                      point.y() > kMoveMargin && point.y() < area.height();
  if (inside) {
    Touch(kTouchMove, MapTouch(point, area, _window.rotated()));
  } else {
    // The lift carries -1, -1 in place of a position, so it does not go through MapTouch.
    Touch(kTouchUp, {-1, -1, CanvasSide(area.width()), CanvasSide(area.height())});
  }
}

// The point is mapped by the callers before it is queued, so a turn or resize while it waits does
// not change the touch.
void ControlInput::Touch(std::uint8_t action, TouchPoint touch) {
  _pacer.Run([this, action, touch] {
    brix_item* session = _window.session();
    if (session == nullptr || !session->controllable()) return;
    IUniBrixClient* client = session->client();
    if (client == nullptr) return;
    client->sendTouchEvent(action, touch.x, touch.y, touch.canvas_width, touch.canvas_height);
    if (PodRegistry* mirror = Mirror()) {
      mirror->BroadcastTouch(_window.device_id(), action, touch.x, touch.y, touch.canvas_width,
                             touch.canvas_height);
    }
  });
}

void ControlInput::Wheel(int delta) {
  // The key is chosen inside the closure because it depends on the supplier code of the session
  // bound at that moment.
  _pacer.Run([this, delta] {
    brix_item* session = _window.session();
    if (session == nullptr || session->client() == nullptr) return;
    const std::int32_t key = WheelKeyCode(delta, session->supplier_code());
    session->client()->sendKeyEvent(0, key, 0);
    if (PodRegistry* mirror = Mirror()) mirror->BroadcastKeyEvent(_window.device_id(), key);
  });
}

void ControlInput::KeyPress(const QKeyEvent& event) {
  // A mapped key does not end the handling. Enter sends 13 here, and its text, a carriage return,
  // is then dropped by SentAsKey so that it does not reach the phone twice; arrows carry no text
  // and stop at the empty check.
  if (const std::int32_t virtual_key = VirtualKeyOf(event.key()); virtual_key >= 0) {
    VirtualKey(virtual_key);
  }
  if (IsPaste(event)) {
    Paste();
    return;
  }
  const QString text = event.text();
  if (text.isEmpty() || SentAsKey(text)) return;
  Character(text.toStdString());
}

void ControlInput::InputMethod(const QInputMethodEvent& event) {
  const QString text = event.commitString();
  if (text.isEmpty()) return;  // still composing: the phone sees only what is committed
  Character(text.toStdString());
}

void ControlInput::VirtualKey(std::int32_t virtual_key) {
  _pacer.Run([this, virtual_key] {
    brix_item* session = _window.session();
    if (session == nullptr || !session->controllable() || session->client() == nullptr) return;
    session->client()->sendVirtualKey(virtual_key);
    if (PodRegistry* mirror = Mirror()) mirror->BroadcastKey(_window.device_id(), virtual_key);
  });
}

// The pause is settled when the text is queued, from the session bound then, and applies when
// there is none; the closure looks the session up afresh for the sending.
void ControlInput::Character(const std::string& text) {
  brix_item* session = _window.session();
  const bool pause = session == nullptr || session->supplier_code() != kBaiduyun;
  _pacer.Run(
      [this, text] {
        brix_item* session = _window.session();
        if (session == nullptr || !session->controllable() || session->client() == nullptr) {
          return;
        }
        session->client()->sendInputString(text.c_str(), true);
        if (PodRegistry* mirror = Mirror()) mirror->BroadcastInputString(_window.device_id(), text);
      },
      pause ? kCharacterPause : std::chrono::milliseconds(0));
}

void ControlInput::Paste() {
  _pacer.Run([this] {
    brix_item* session = _window.session();
    if (session == nullptr || !session->controllable() || session->client() == nullptr) return;
    // The clipboard is read when the paste has its turn, so a copy made while it waits is what
    // gets pasted.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasText()) return;
    const std::string text = data->text().toStdString();
    if (text.empty()) return;
    // The length is counted in UTF-8 bytes, not characters, and leaves out the terminating null:
    // "é" counts as 2.
    session->client()->copyToRemote(text.c_str(), static_cast<std::int32_t>(text.size()));
    if (PodRegistry* mirror = Mirror()) mirror->BroadcastPaste(_window.device_id(), text);
  });
}

namespace {

// What a side-key button sends to its own phone and to the sync group.
struct SideKeyCalls {
  void (IUniBrixClient::*press)();
  void (PodRegistry::*broadcast)(const std::string& source);
  bool needs_control;  // the volume keys work on view-only phones too
};

// The switch has no default, so a compiler can warn about an enumerator without a case; the
// app-switch key leaves it for the final return.
SideKeyCalls SideKeyCallsOf(ControlInput::SideKey key) {
  switch (key) {
    case ControlInput::SideKey::kVolumeUp:
      return {&IUniBrixClient::pressVolumeUp, &PodRegistry::BroadcastVolumeUp, false};
    case ControlInput::SideKey::kVolumeDown:
      return {&IUniBrixClient::pressVolumeDown, &PodRegistry::BroadcastVolumeDown, false};
    case ControlInput::SideKey::kBack:
      return {&IUniBrixClient::pressBack, &PodRegistry::BroadcastBack, true};
    case ControlInput::SideKey::kHome:
      return {&IUniBrixClient::pressHome, &PodRegistry::BroadcastHome, true};
    case ControlInput::SideKey::kAppSwitch:
      break;
  }
  return {&IUniBrixClient::pressAppSwitch, &PodRegistry::BroadcastAppSwitch, true};
}

}  // namespace

// Without a session or client only the phone's own press is skipped: the canvas still takes the
// focus and the sync group still gets the key. A view-only session stops the keys that need
// control before either happens.
void ControlInput::SideButton(SideKey key) {
  _pacer.Run([this, calls = SideKeyCallsOf(key)] {
    brix_item* session = _window.session();
    if (calls.needs_control && session != nullptr && !session->controllable()) return;
    if (IUniBrixClient* client = session != nullptr ? session->client() : nullptr) {
      (client->*calls.press)();
    }
    _window.FocusCanvas();
    if (PodRegistry* mirror = Mirror()) (mirror->*calls.broadcast)(_window.device_id());
  });
}
