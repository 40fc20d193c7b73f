#include "window/win32_window.h"

#include <unistd.h>

#include <spdlog/spdlog.h>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/instance_channel.h"
#include "app/instance_mutex.h"
#include "app/shutdown_services.h"
#include "window/top_level_windows.h"

// The Qt widget behind the window; its event handler plays the window procedure.
class Win32Window::Frame : public QWidget {
 public:
  explicit Frame(Win32Window* owner) : _owner(owner) {
    setObjectName(QStringLiteral("VELT_RUNNER_WIN32_WINDOW"));
  }
  void Detach() { _owner = nullptr; }

 protected:
  bool event(QEvent* event) override {
    if (_owner != nullptr && _owner->HandleMessage(this, event)) return true;
    return QWidget::event(event);
  }

 private:
  Win32Window* _owner;
};

Win32Window::Win32Window() = default;

Win32Window::~Win32Window() { DestroyFrame(); }

bool Win32Window::CreateFrame(const std::string& title, const Point& origin, const Size& size) {
  const QString window_title = QString::fromStdString(title);
  switch (CreateInstanceMutex()) {
    case InstanceMutex::kOwnedByAnother: {
      const InstanceReply reply = AskInstanceToRestoreWindow(window_title);
      _handed_over = reply == InstanceReply::kDone;
      if (reply == InstanceReply::kNotReached) {
        // Said plainly: nothing else tells the user why no window comes.
        spdlog::error(
            "Another instance holds the single-instance mutex: {} is running, but it "
            "could not be reached to bring its window back; this start ends",
            RunningInstanceDescription());
      } else {
        spdlog::info("Another instance holds the single-instance mutex; {}",
                     _handed_over ? "it brought its window back" : "it brought no window back");
      }
      return false;
    }
    case InstanceMutex::kOwnedAlready:
      if (QWidget* existing = FindWindowByTitle(window_title)) RestoreAndBringToFront(existing);
      return false;
    case InstanceMutex::kUnavailable:
      // Without the guard a second client could share this one's files.
      return false;
    case InstanceMutex::kCreated:
      break;
  }
  if (_window) DestroyFrame();

  auto* frame = new Frame(this);
  frame->setWindowTitle(window_title);
  frame->move(origin.x, origin.y);
  frame->resize(size.width, size.height);
  _window = frame;
  return OnCreated();
}

bool Win32Window::HandedOverToRunningInstance() const { return _handed_over; }

void Win32Window::DestroyFrame() {
  OnDestroyed();
  if (_window) {
    static_cast<Frame*>(_window.data())->Detach();
    delete _window.data();
  }
}

void Win32Window::AttachContent(QWidget* content) {
  _child_content = content;
  if (!_window || content == nullptr) return;
  content->setParent(_window);
  content->setGeometry(_window->rect());
  content->show();
  content->setFocus();
}

void Win32Window::SetQuitWhenClosed(bool quit_when_closed) { _quit_when_closed = quit_when_closed; }

QWidget* Win32Window::Handle() const { return _window.data(); }

QRect Win32Window::ClientArea() const { return _window ? _window->rect() : QRect(); }

bool Win32Window::HandleMessage(QWidget* window, QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      event->accept();
      OnClosed(window);
      return true;
    case QEvent::Resize:
    // A new screen may have another DPI; Qt rescales the window itself, the content follows.
    case QEvent::ScreenChangeInternal:
      if (_child_content) _child_content->setGeometry(window->rect());
      return false;
    case QEvent::WindowActivate:
      if (_child_content) _child_content->setFocus();
      return false;
    default:
      return false;
  }
}

bool Win32Window::OnCreated() { return true; }

void Win32Window::OnDestroyed() {}

void Win32Window::OnClosed(QWidget* window) {
  // A closed window is destroyed, as its native counterpart would be.
  _window = nullptr;
  static_cast<Frame*>(window)->Detach();
  window->hide();
  window->deleteLater();
  OnDestroyed();
  if (_quit_when_closed) {
    QCoreApplication::quit();
    ShutdownUiAndServices();
    // The engine, the channels and the sessions end with the process; nothing waits for them.
    _exit(0);
  }
}
