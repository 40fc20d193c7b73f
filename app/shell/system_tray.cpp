/*
 * Wraps Qt's tray icon and menu behind the SystemTray interface, with a variant that does nothing
 * for desktops without a tray. The factory picks one of the two, and the set-up code then
 * configures it the same way in either case. Icon activations are translated into the interface's
 * events and passed to the stored handler, while menu entries call their own actions. Creation has
 * to come first, because menu and tooltip are attached to an existing icon.
 */
#include "shell/system_tray.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "commons/utils/assets.h"
#include "shell/app_window.h"

namespace {

class QtSystemTray : public SystemTray {
 public:
  ~QtSystemTray() override { destroy(); }

  void create(const QIcon& icon) override {
    _icon = std::make_unique<QSystemTrayIcon>(icon);
    // The handler is looked up at each activation, so it may be set or replaced after the icon is
    // created. The connection captures this object and ends when the icon is destroyed.
    QObject::connect(_icon.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (!_handler) return;
                       if (reason == QSystemTrayIcon::Trigger) {
                         _handler(Event::click);
                       } else if (reason == QSystemTrayIcon::Context) {
                         _handler(Event::rightClick);
                       } else {
                         _handler(Event::other);
                       }
                     });
    _icon->show();
  }

  void setContextMenu(std::vector<MenuEntry> entries) override {
    _menu = std::make_unique<QMenu>();
    for (auto& entry : entries) {
      if (entry.label.isEmpty()) {
        _menu->addSeparator();
      } else {
        // The action is moved out of the by-value entry into the connection, so it lives as long
        // as the menu item does.
        QObject::connect(_menu->addAction(entry.label), &QAction::triggered,
                         [action = std::move(entry.action)] {
                           if (action) action();
                         });
      }
    }
    // The icon does not take ownership of the menu, which is why this object keeps it. A menu set
    // before create is stored but not attached to the icon later.
    if (_icon) _icon->setContextMenu(_menu.get());
  }

  void setToolTip(const QString& toolTip) override {
    if (_icon) _icon->setToolTip(toolTip);
  }

  void setEventHandler(std::function<void(Event)> handler) override {
    _handler = std::move(handler);
  }

  void popUpContextMenu() override {
    // The visibility check avoids opening the menu a second time where the platform has already
    // shown it for the same right click.
    if (_menu && !_menu->isVisible()) _menu->popup(QCursor::pos());
  }

  void destroy() override {
    // The icon goes before the menu it refers to. Resetting empty pointers does nothing, so
    // calling destroy again, as the destructor does, is harmless.
    _icon.reset();
    _menu.reset();
  }

 private:
  std::unique_ptr<QMenu> _menu;  // outlives the icon that shows it
  // Declared after the menu because members are destroyed in reverse order.
  std::unique_ptr<QSystemTrayIcon> _icon;
  std::function<void(Event)> _handler;
};

// A desktop without a tray: nothing to show, nothing to report.
class NoSystemTray : public SystemTray {
 public:
  void create(const QIcon&) override {}
  void setContextMenu(std::vector<MenuEntry>) override {}
  void setToolTip(const QString&) override {}
  void setEventHandler(std::function<void(Event)>) override {}
  void popUpContextMenu() override {}
  void destroy() override {}
};

}  // namespace

std::unique_ptr<SystemTray> makeSystemTray() {
  // Decided once per call; a tray that becomes available afterwards does not replace the silent
  // variant.
  if (QSystemTrayIcon::isSystemTrayAvailable()) return std::make_unique<QtSystemTray>();
  return std::make_unique<NoSystemTray>();
}

void initSystemTray(SystemTray& tray, AppWindow& window) {
  // Must precede the menu and tooltip calls: without an icon the tooltip would be dropped and the
  // menu left unattached.
  tray.create(QIcon(assets::resourcePath(QStringLiteral("assets/images/app_icon.ico"))));
  tray.setContextMenu({
      {QStringLiteral("打开"), [&window] { window.show(); }},
      {},
      {QStringLiteral("最小化到托盘"), [&window] { window.hide(); }},
      {},
      {QStringLiteral("退出"), [&window] { window.close(); }},
  });
  tray.setToolTip(QStringLiteral("Veyra云客户端"));
  // The handler is stored inside the tray it refers to, so that reference lasts as long as the
  // handler. Events of kind `other` match neither test and are ignored.
  tray.setEventHandler([&window, &tray](SystemTray::Event event) {
    if (event == SystemTray::Event::click) window.show();
    if (event == SystemTray::Event::rightClick) tray.popUpContextMenu();
  });
}
