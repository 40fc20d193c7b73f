/*
 * Answers route lookups from a one-entry table and falls back to the home view's builder for any
 * other name.
 */
#include "routes/routes.h"

RouteManager::RouteManager(Builder homeView)
    : _homeView(std::move(homeView)), _routes{{QStringLiteral("LoginScreen"), _homeView}} {}

PageRoute RouteManager::routeWithSetting(const RouteSettings& settings) const {
  const auto found = _routes.find(settings.name);
  return {found != _routes.end() ? found->second : _homeView};
}

PageRoute RouteManager::unknowRouteWithSetting() const { return {_homeView}; }
