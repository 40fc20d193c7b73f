#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>

class QEvent;

// The runner's top-level window over a Qt widget, created hidden. Its events pass through
// HandleMessage before Qt's own handling: a close destroys the window (and, with
// quit-when-closed, ends the process), a resize or a change of screen (and so of DPI) makes the
// content cover the client area again, activation gives the content the keyboard focus.
class Win32Window {
 public:
  // Logical pixels; Qt scales them to the screen's DPI.
  struct Point {
    int x = 0;
    int y = 0;
  };
  struct Size {
    int width = 0;
    int height = 0;
  };

  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Takes the single-instance mutex "lumo_mobile", then creates the window with the title,
  // origin and size and returns OnCreated's result. When the mutex exists already (held by
  // another runner, or taken by this process before), the window titled `title` is restored and
  // brought to the front instead and the result is false; so it is, with no window, when no
  // mutex can be had at all.
  bool CreateFrame(const std::string& title, const Point& origin, const Size& size);

  // After CreateFrame returned false: whether another runner holds the mutex and brought its
  // window back, so that this start has handed over to it.
  bool HandedOverToRunningInstance() const;

  // Calls OnDestroyed and destroys the window when there is one.
  void DestroyFrame();

  // Makes `content` the window's child covering the whole client area, with the keyboard focus.
  void AttachContent(QWidget* content);

  // With quit-when-closed, closing the window shuts the services down
  // (ShutdownUiAndServices) and ends the process at once with exit code 0.
  void SetQuitWhenClosed(bool quit_when_closed);

  // The window, or null when there is none.
  QWidget* Handle() const;
  // The window's client rectangle; empty without a window.
  QRect ClientArea() const;

 protected:
  // One event of `window`, before Qt handles it; true when it needs no further handling.
  virtual bool HandleMessage(QWidget* window, QEvent* event);
  // Called when the window exists; false fails the creation.
  virtual bool OnCreated();
  virtual void OnDestroyed();

 private:
  class Frame;

  void OnClosed(QWidget* window);

  QPointer<QWidget> _window;
  QPointer<QWidget> _child_content;
  bool _quit_when_closed = false;
  bool _handed_over = false;
};
