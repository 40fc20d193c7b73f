/*
 * Drives the top-level window around the engine's view once registration has attached the frame.
 * Attaching only queues a zero timer; when it fires, the window is looked up, watched for closing
 * and given its start-up flags, and then the waiting callbacks run. The flags are read at that
 * moment, so a later change has no effect on that frame. The window operations go through
 * window(), which is null before that point and after the window is destroyed.
 */
#include "engine/plugins/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>

#include "engine/plugins/plugin_registrar.h"

namespace engine {

namespace {

// Shared by every frame in the process: 0 means system frame and shown at once, 3 means custom
// frame and left hidden.
std::atomic<unsigned> g_configuration{0};

class WindowFramePlugin : public Plugin {};

}  // namespace

// Sees the window's close events before the window itself handles them (the runner's window
// may end the process there) and never consumes them.
class WindowFrame::CloseWatch : public QObject {
 public:
  explicit CloseWatch(WindowFrame* frame) : _frame(frame) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The window may still refuse the close after this, so the callbacks can run more than once.
    if (event->type() == QEvent::Close) _frame->closing();
    return false;
  }

 private:
  WindowFrame* _frame;
};

void ConfigureWindowFrame(unsigned flags) { g_configuration.store(flags); }

unsigned WindowFrameConfiguration() { return g_configuration.load(); }

void RegisterWindowFramePlugin(PluginRegistrar* registrar) {
  registrar->AddPlugin(std::make_unique<WindowFramePlugin>());
  if (registrar->window_frame() != nullptr) registrar->window_frame()->attach();
}

// Destroying the context object with the frame cancels deferred calls still pending, so none runs
// on a dead frame.
WindowFrame::WindowFrame(QWidget* view) : _view(view), _context(std::make_unique<QObject>()) {}

WindowFrame::~WindowFrame() {
  if (_window && _closeWatch) _window->removeEventFilter(_closeWatch.get());
}

void WindowFrame::attach() {
  if (_attached) return;
  _attached = true;
  // The runner puts the view into its window after registering the plug-ins, in the same turn
  // of the event loop, so the window is taken on the next turn.
  QTimer::singleShot(0, _context.get(), [this] { becomeReady(); });
}

void WindowFrame::becomeReady() {
  // If the view is gone by now, the frame never becomes ready and the waiting callbacks do not
  // run.
  if (!_view) return;
  _window = _view->window();
  _closeWatch = std::make_unique<CloseWatch>(this);
  _window->installEventFilter(_closeWatch.get());
  const unsigned flags = WindowFrameConfiguration();
  if (flags & kWindowFrameCustomFrame) {
    const bool visible = _window->isVisible();
    _window->setWindowFlag(Qt::FramelessWindowHint, true);
    if (visible) _window->show();  // changing the flags hides a shown window
  }
  if (!(flags & kWindowFrameHideOnStartup)) _window->show();
  // Set before the callbacks run, so they can already use window(), and a whenReady() made inside
  // one goes to the timer instead of the list being walked.
  _ready = true;
  for (auto& callback : std::exchange(_waiting, {})) callback();
}

void WindowFrame::whenReady(std::function<void()> callback) {
  if (!callback) return;
  if (_ready) {
    // Deferred even when ready, so the callback never runs inside whenReady() itself.
    QTimer::singleShot(0, _context.get(), std::move(callback));
  } else {
    _waiting.push_back(std::move(callback));
  }
}

QWidget* WindowFrame::window() const { return _ready ? _window.data() : nullptr; }

void WindowFrame::whenClosing(std::function<void()> callback) {
  if (callback) _closing.push_back(std::move(callback));
}

void WindowFrame::closing() {
  // A copy: a callback may add another, which then runs at the next close.
  const std::vector<std::function<void()>> callbacks = _closing;
  for (const auto& callback : callbacks) callback();
}

void WindowFrame::setTitle(const QString& title) {
  if (auto* w = window()) w->setWindowTitle(title);
}

void WindowFrame::centerOnScreen() {
  auto* w = window();
  if (w == nullptr) return;
  QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  // The size includes the system frame, as move() places the frame's corner. An 800x600 frame in a
  // 1920x1040 area at 0,0 lands at 560,220.
  const QSize size = w->frameGeometry().size();
  w->move(available.x() + (available.width() - size.width()) / 2,
          available.y() + (available.height() - size.height()) / 2);
}

void WindowFrame::setMinimumSize(const QSize& size) {
  if (auto* w = window()) w->setMinimumSize(size);
}

void WindowFrame::setSize(const QSize& size) {
  if (auto* w = window()) w->resize(size);
}

void WindowFrame::show() {
  if (auto* w = window()) {
    w->show();
    // Showing an already visible window changes nothing, so raising and activating bring it
    // forward.
    w->raise();
    w->activateWindow();
  }
}

void WindowFrame::hide() {
  if (auto* w = window()) w->hide();
}

void WindowFrame::close() {
  if (auto* w = window()) w->close();
}

void WindowFrame::minimize() {
  if (auto* w = window()) w->showMinimized();
}

void WindowFrame::maximize() {
  if (auto* w = window()) w->showMaximized();
}

void WindowFrame::restore() {
  if (auto* w = window()) w->showNormal();
}

bool WindowFrame::isMaximized() const {
  auto* w = window();
  return w != nullptr && w->isMaximized();
}

void WindowFrame::startDragging() {
  auto* w = window();
  // A window not yet created natively has no handle, and the drag is then skipped.
  if (w != nullptr && w->windowHandle() != nullptr) w->windowHandle()->startSystemMove();
}

}  // namespace engine
