#pragma once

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
