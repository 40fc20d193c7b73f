#pragma once

#include "provider/flush_before_exit.h"
#include "screen/app_window.h"

namespace engine {
class WindowFrame;
}

// The main window through the engine's window-frame plug-in. Any close of the window, by the
// application or by the window manager (Alt+F4, the taskbar, the session's end), first waits
// for the queued settings saves and log entries, since the process ends right after it.
class FrameAppWindow : public AppWindow {
 public:
  explicit FrameAppWindow(engine::WindowFrame* frame);

  void show() override;
  void hide() override;
  void close() override;
  void minimize() override;
  void maximize() override;
  void restore() override;
  bool isMaximized() const override;
  void startDragging() override;

 private:
  engine::WindowFrame* _frame;
};
