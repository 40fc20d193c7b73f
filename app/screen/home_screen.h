#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class AppTitleBar;
class AppWindow;
class HomeLeftBar;
class ProviderContainer;
class QStackedWidget;

// The home frame, the application's only screen: the title bar (50 pixels) on top and, below
// it, the left bar (60 pixels) beside the page area, a white panel with its top-left corner
// rounded that shows one of the five pages. Only HomePageNotifier moves the page area. Each
// page is built the first time it is shown (HomePageSlot). After its first frame it starts the
// automatic login.
class HomeScreen : public QWidget {
  Q_OBJECT

 public:
  HomeScreen(ProviderContainer& container, AppWindow& window, QWidget* parent = nullptr);
  ~HomeScreen() override;

  AppTitleBar* titleBar() const { return _titleBar; }
  HomeLeftBar* leftBar() const { return _leftBar; }
  QStackedWidget* pageView() const { return _pages; }
  // The page at `index`, or null while it has never been shown.
  QWidget* page(int index) const;
  // Whether the automatic login has been started.
  bool autoLoginStarted() const { return _autoLoginStarted; }

  static constexpr int titleBarHeight = 50;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The automatic login, started once after the first frame.
  QCoro::Task<void> _getUserInfo();

  ProviderContainer& _container;
  AppTitleBar* _titleBar;
  HomeLeftBar* _leftBar;
  QStackedWidget* _pages;
  bool _autoLoginStarted = false;
};
