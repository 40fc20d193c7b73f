#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "commons/widgets/page_controller.h"
#include "provider/state_notifier.h"

class ProviderContainer;

// One page of the home frame: its key and the name the left bar shows.
struct HomePageEntry {
  QString key;
  QString name;
};

// The home frame's pages in index order: 0 "device", 1 "purchase", 2 "cloud", 3 "customer",
// 4 "user" (the last one is reached through the title bar, not the left bar).
const std::vector<HomePageEntry>& homePagePages();
// The index of a page key, or none.
std::optional<int> homePageIndex(const QString& key);

// Which page the home frame shows. Immutable.
struct HomePageState {
  ProviderContainer* ref = nullptr;  // the container, carried from state to state
  int activePage = 0;

  // The key at activePage, or none outside the pages.
  std::optional<QString> activePageKey() const;
  HomePageState copyWith(int newActivePage) const { return {ref, newActivePage}; }

  bool operator==(const HomePageState&) const = default;
};

// What switchActivePage takes: an index, a page key, or anything else (which keeps the page).
using HomePageSelector = std::variant<std::monostate, qint64, QString>;

// Holds the active page of the home frame and moves its page area. Every page change of the
// home frame goes through switchActivePage.
class HomePageNotifier : public StateNotifier<HomePageState> {
 public:
  explicit HomePageNotifier(ProviderContainer& container);
  ~HomePageNotifier() override;

  // An index is clamped to the pages, a key selects its page, anything else keeps the active
  // one; a changed index publishes a new state. On "purchase" the purchase page is also told
  // to choose its sub-page (not waited for). Then, once the page area is attached (or never,
  // when this notifier is disposed first or 60 s pass), moves it to the page at once.
  QCoro::Task<void> switchActivePage(HomePageSelector page);

  // The page area's controller; the home frame's page view attaches to it.
  PageController& pageController() { return *_controller; }

  void dispose();
  bool isDisposed() const { return *_disposed; }

 private:
  ProviderContainer& _container;
  // Shared with the waits of pending switches, which may outlive this notifier.
  std::shared_ptr<PageController> _controller;
  std::shared_ptr<bool> _disposed = std::make_shared<bool>(false);
};
