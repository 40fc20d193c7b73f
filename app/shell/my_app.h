#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "commons/utils/subscription.h"
#include "routes/routes.h"

class AppLocalizations;
class AppWindow;
class CustomScrollBehavior;
class ProviderContainer;
class SystemTray;

// The root of the application's interface: the provider container with every app-wide
// notifier, the theme, the routes (whose only screen is the home frame), the localisation, the
// mouse-drag scrolling and the overlay host of the dialog service above all of it, whose
// overlays end with the session that opened them. It owns the main window's handle and the tray
// icon, which goes with it.
class MyApp : public QWidget {
  Q_OBJECT

 public:
  // Replaces services in the container before anything reads them (tests).
  using Overrides = std::function<void(ProviderContainer&)>;

  MyApp(std::unique_ptr<AppWindow> window, std::unique_ptr<SystemTray> tray,
        Overrides overrides = {}, QWidget* parent = nullptr);
  ~MyApp() override;

  inline static const QString title = QStringLiteral("Veyra云客户端");

  ProviderContainer& container() const { return *_container; }
  AppWindow& appWindow() const { return *_window; }
  const RouteManager& router() const { return _router; }
  const AppLocalizations& localizations() const { return *_localizations; }
  // The page the routes built, the home frame.
  QWidget* home() const { return _home; }

 private:
  void _buildTheme();

  std::unique_ptr<ProviderContainer> _container;
  std::unique_ptr<AppWindow> _window;
  std::unique_ptr<SystemTray> _tray;
  RouteManager _router;
  std::unique_ptr<AppLocalizations> _localizations;
  CustomScrollBehavior* _scrollBehavior;
  QPointer<QWidget> _home;
  Subscription _sessionOverlays;
};
