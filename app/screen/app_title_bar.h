#pragma once

#include <QWidget>

#include "commons/utils/subscription.h"
#include "commons/widgets/tappable_widget.h"

class AppWindow;
class MyCloseWindowsButton;
class NetworkImage;
class ProviderContainer;
class QLabel;
class WindowCaptionButton;

// The title bar's user area: the 20×20 avatar and the user's nick ("请设置用户名" without one),
// or "未登录" while nobody is logged in; a translucent white background under the pointer. A
// tap opens the "user" page when logged in and the login dialog otherwise.
class TitleBarUserArea : public HoverTappableWidget {
  Q_OBJECT

 public:
  explicit TitleBarUserArea(ProviderContainer& container, QWidget* parent = nullptr);

  QString text() const;
  NetworkImage* avatar() const { return _avatar; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void onTap() override;

 private:
  ProviderContainer& _container;
  NetworkImage* _avatar;
  QLabel* _name;
  Subscription _session;
};

// The home frame's own title bar (the window has no system caption): the logo, the user area
// and the window's minimise, maximise or restore, and close buttons. Everywhere else it is a
// drag area that moves the window.
class AppTitleBar : public QWidget {
  Q_OBJECT

 public:
  AppTitleBar(ProviderContainer& container, AppWindow& window, QWidget* parent = nullptr);

  TitleBarUserArea* userArea() const { return _userArea; }
  WindowCaptionButton* minimizeButton() const { return _minimize; }
  // Maximise while the maximised flag is false, restore while it is true.
  WindowCaptionButton* maximizeButton() const { return _maximize; }
  MyCloseWindowsButton* closeButton() const { return _close; }
  bool isMaximizedFlag() const { return _maximized; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  AppWindow& _window;
  TitleBarUserArea* _userArea;
  WindowCaptionButton* _minimize;
  WindowCaptionButton* _maximize;
  MyCloseWindowsButton* _close;
  bool _maximized;
};
