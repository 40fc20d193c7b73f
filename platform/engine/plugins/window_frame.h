#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "engine/engine_export.h"

class QObject;
class QWidget;

namespace engine {

class PluginRegistrar;

// Start-up configuration of the window-frame plug-in, set once by the runner before its window
// exists.
enum WindowFrameFlags : unsigned {
  // The main window draws no system frame or caption; the application draws its own.
  kWindowFrameCustomFrame = 1u << 0,
  // The main window stays hidden until the application shows it.
  kWindowFrameHideOnStartup = 1u << 1,
};
// Without a call: system frame, shown as soon as the plug-in has the window.
VEYRA_ENGINE_EXPORT void ConfigureWindowFrame(unsigned flags);
VEYRA_ENGINE_EXPORT unsigned WindowFrameConfiguration();

// Registers the window-frame plug-in: from the next turn of the event loop the engine's window
// frame drives the top-level window that holds the engine's view (the runner's main window).
VEYRA_ENGINE_EXPORT void RegisterWindowFramePlugin(PluginRegistrar* registrar);

// The main window as the UI application drives it: title, position, sizes, showing, hiding,
// closing (which ends the program), minimising, maximising and moving. Every operation does
// nothing until the frame is ready. GUI thread only.
class VEYRA_ENGINE_EXPORT WindowFrame {
 public:
  explicit WindowFrame(QWidget* view);
  ~WindowFrame();
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;

  // Ready once the frame plug-in is registered and the view sits in its window.
  bool isReady() const { return _ready; }
  // Runs the callback on the GUI thread when the frame is ready (on the next turn of the event
  // loop when it is already).
  void whenReady(std::function<void()> callback);
  // The window driven, or null before the frame is ready.
  QWidget* window() const;

  void setTitle(const QString& title);
  void centerOnScreen();
  void setMinimumSize(const QSize& size);
  void setSize(const QSize& size);
  void show();
  void hide();
  void close();
  void minimize();
  void maximize();
  void restore();
  bool isMaximized() const;
  // Lets the user move the window with the pressed mouse button (for the application's own
  // title bar).
  void startDragging();

  // Runs the callback on the GUI thread each time the window is about to close, whoever closes
  // it: the application (close()) or the window manager (Alt+F4, the taskbar, the desktop
  // closing its windows as the session ends). The runner may end the process right after the
  // close, so what must outlive it is saved here. Callbacks run in the order they were given.
  void whenClosing(std::function<void()> callback);

 private:
  friend void RegisterWindowFramePlugin(PluginRegistrar* registrar);
  class CloseWatch;
  void attach();
  void becomeReady();
  void closing();

  QPointer<QWidget> _view;
  QPointer<QWidget> _window;
  std::unique_ptr<QObject> _context;  // receiver of the deferred calls
  bool _attached = false;
  bool _ready = false;
  std::vector<std::function<void()>> _waiting;
  std::vector<std::function<void()>> _closing;
  std::unique_ptr<CloseWatch> _closeWatch;
};

}  // namespace engine
