#include "control/control_window_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <utility>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "sessions/controller_registry.h"

namespace {

// The side-key buttons and the keys they press on the phone.
constexpr std::pair<CDialogLumoForm::ControlId, ControlInput::SideKey> kSideKeys[] = {
    {CDialogLumoForm::kVolumeUpButton, ControlInput::SideKey::kVolumeUp},
    {CDialogLumoForm::kVolumeDownButton, ControlInput::SideKey::kVolumeDown},
    {CDialogLumoForm::kBackButton, ControlInput::SideKey::kBack},
    {CDialogLumoForm::kHomeButton, ControlInput::SideKey::kHome},
    {CDialogLumoForm::kAppSwitchButton, ControlInput::SideKey::kAppSwitch},
};

}  // namespace

ControlWindowInput::ControlWindowInput(CDialogLumoForm& window) : _window(window), _input(window) {
  window.installEventFilter(this);
}

void ControlWindowInput::AttachSideKeys() {
  for (const auto& [id, key] : kSideKeys) {
    CImageButton* button = _window.button(id);
    button->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, [this, key = key] { _input.SideButton(key); });
  }
}

bool ControlWindowInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &_window) _hold.FollowWindow(*event);
  if (_hold.Takes(*event)) return true;
  if (watched == &_window) return OnWindowEvent(*event);
  return false;
}

bool ControlWindowInput::OnWindowEvent(QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto& press = static_cast<const QMouseEvent&>(event);
      if (press.button() == Qt::LeftButton) _input.MouseDown(press.position().toPoint());
      // The second press of a double click is a press like the first, and only that: the
      // window's own handling would make another press of it.
      return event.type() == QEvent::MouseButtonDblClick;
    }
    case QEvent::MouseButtonRelease: {
      const auto& release = static_cast<const QMouseEvent&>(event);
      if (release.button() == Qt::LeftButton) _input.MouseUp(release.position().toPoint());
      return false;
    }
    case QEvent::MouseMove: {
      const auto& move = static_cast<const QMouseEvent&>(event);
      _input.MouseMove(move.position().toPoint(), move.buttons(), move.modifiers());
      return false;
    }
    case QEvent::Wheel:
      return OnWheel(static_cast<QWheelEvent&>(event));
    default:
      return false;
  }
}

bool ControlWindowInput::OnWheel(QWheelEvent& event) {
  const QPoint delta = event.angleDelta();
  if (delta.y() == 0 && delta.x() != 0) return false;  // a sideways turn pages nothing
  _input.Wheel(delta.y());
  event.accept();
  return true;
}

void ControlWindowInput::PreTranslate(const WindowMessage& message) {
  if (message.event == nullptr) return;
  const QEvent::Type type = message.event->type();
  if (type != QEvent::KeyPress && type != QEvent::InputMethod) return;
  // A key event travels from the focus widget up to its parents; it counts once, where it is
  // first delivered. Input-method text goes to the focus widget only.
  auto* target = qobject_cast<QWidget*>(message.target);
  QWidget* focus = QApplication::focusWidget();
  if (target == nullptr || target->window() != &_window || target != (focus ? focus : &_window)) {
    return;
  }
  if (type == QEvent::KeyPress) {
    _input.KeyPress(*static_cast<QKeyEvent*>(message.event));
  } else {
    _input.InputMethod(*static_cast<QInputMethodEvent*>(message.event));
  }
}
