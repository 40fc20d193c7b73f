#pragma once

namespace engine {
class WindowFrame;
}

// The main window as the application's screens drive it: showing, hiding to the tray, closing
// (which ends the client), minimising, maximising, restoring and moving by the title bar.
class AppWindow {
 public:
  virtual ~AppWindow() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  // Closes the main window, which ends the client.
  virtual void close() = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void restore() = 0;
  virtual bool isMaximized() const = 0;
  // Moves the window with the pressed mouse button.
  virtual void startDragging() = 0;
};

// The main window through the engine's window-frame plug-in. Closing first waits for the
// queued settings saves and log entries, since the process ends right after the window.
class FrameAppWindow : public AppWindow {
 public:
  explicit FrameAppWindow(engine::WindowFrame* frame) : _frame(frame) {}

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

// Waits until the settings box and the application log have written everything queued: the
// process may end right after.
void flushBeforeExit();
