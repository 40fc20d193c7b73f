#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AppWindow;

// The system-tray icon with its context menu, as the platform offers it. The desktop's tray
// is not always there (a virtual display, the offscreen platform); the application then runs
// without an icon.
class SystemTray {
 public:
  enum class Event { click, rightClick, other };

  // One context-menu entry; an entry without a label is a separator.
  struct MenuEntry {
    QString label;
    std::function<void()> action;
  };

  virtual ~SystemTray() = default;

  // Creates the icon (no tooltip and no menu yet).
  virtual void create(const QIcon& icon) = 0;
  virtual void setContextMenu(std::vector<MenuEntry> entries) = 0;
  virtual void setToolTip(const QString& toolTip) = 0;
  virtual void setEventHandler(std::function<void(Event)> handler) = 0;
  // Shows the context menu at the pointer (unless the platform shows it already).
  virtual void popUpContextMenu() = 0;
  // Removes the icon.
  virtual void destroy() = 0;
};

// The desktop's tray icon (QSystemTrayIcon), or, when the desktop has no tray, a tray that
// shows nothing.
std::unique_ptr<SystemTray> makeSystemTray();

// Sets the tray up for the main window: the icon "assets/images/app_icon.ico", the menu
// "打开" / "最小化到托盘" / "退出" with separators between them, the tooltip "Veyra云客户端", and
// the events (a click shows the window, a right click opens the menu). `window` must outlive
// the tray.
void initSystemTray(SystemTray& tray, AppWindow& window);
