#pragma once

#include <QString>
#include <functional>
#include <map>

class QWidget;

// What route generation is given: the route's name.
struct RouteSettings {
  QString name;
};

// A full-screen page route: the builder of its page.
struct PageRoute {
  std::function<QWidget*()> builder;
};

// The application's route table. It has one screen, the home frame: "LoginScreen", and any
// other or unknown name, shows the home view (login itself is a dialog).
class RouteManager {
 public:
  using Builder = std::function<QWidget*()>;

  // `homeView` builds the home frame.
  explicit RouteManager(Builder homeView);

  // The route of a name: its builder from the table, or the home view when the name is not in
  // it. The settings are not passed on.
  PageRoute routeWithSetting(const RouteSettings& settings) const;
  // The route of a name nothing knows: the home view.
  PageRoute unknowRouteWithSetting() const;

  const std::map<QString, Builder>& mapForApp() const { return _routes; }

 private:
  Builder _homeView;
  std::map<QString, Builder> _routes;
};
