/*
 * Keeps the index of the shown home page as published state and moves a page controller to match.
 * A switch resolves its selector against one fixed page table, publishes a changed index, then
 * waits until the controller can be moved. That wait shares the controller and a disposed flag
 * with the notifier, so it can outlast it.
 */
#include "provider/home_page.h"

#include <algorithm>

#include "commons/detached_task.h"
#include "commons/methods.h"
#include "provider/device_purchase_pages.h"
#include "provider/provider_container.h"

const std::vector<HomePageEntry>& homePagePages() {
  // An entry's place here is its page index, so reordering the table changes what every compared
  // index means.
  static const std::vector<HomePageEntry> pages = {
      {QStringLiteral("device"), QStringLiteral("设备")},
      {QStringLiteral("purchase"), QStringLiteral("购买")},
      {QStringLiteral("cloud"), QStringLiteral("上传")},
      {QStringLiteral("customer"), QStringLiteral("客服")},
      {QStringLiteral("user"), QStringLiteral("我的")},
  };
  return pages;
}

std::optional<int> homePageIndex(const QString& key) {
  const auto& pages = homePagePages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].key == key) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<QString> HomePageState::activePageKey() const {
  const auto& pages = homePagePages();
  if (activePage < 0 || activePage >= static_cast<int>(pages.size())) return std::nullopt;
  return pages[static_cast<std::size_t>(activePage)].key;
}

HomePageNotifier::HomePageNotifier(ProviderContainer& container)
    : StateNotifier(HomePageState{&container, 0}),
      _container(container),
      _controller(std::make_shared<PageController>(0)) {}

HomePageNotifier::~HomePageNotifier() { dispose(); }

void HomePageNotifier::dispose() { *_disposed = true; }

QCoro::Task<void> HomePageNotifier::switchActivePage(HomePageSelector page) {
  const int last = static_cast<int>(homePagePages().size()) - 1;
  int index = state().activePage;
  if (const qint64* number = std::get_if<qint64>(&page)) {
    // With five pages, last is 4: 9 becomes 4 and -3 becomes 0. Clamping before the cast keeps a
    // huge number from wrapping.
    index = static_cast<int>(std::clamp<qint64>(*number, 0, last));
  } else if (const QString* key = std::get_if<QString>(&page)) {
    index = homePageIndex(*key).value_or(index);
  }
  if (index != state().activePage) setState(state().copyWith(index));
  // Tested even when the index did not change, so choosing the purchase page again still asks for
  // its sub-page.
  if (state().activePageKey() == QStringLiteral("purchase")) {
    startDetached(_container.read<DevicePurchasePages>().switchActivePage());
  }

  // From here on only what the wait shares: this notifier may be gone when it ends.
  const std::shared_ptr<PageController> controller = _controller;
  const std::shared_ptr<bool> disposed = _disposed;
  auto ready = methods::ensurePageControllerReady([controller] { return controller->hasClients(); },
                                                  [disposed] { return *disposed; });
  if (co_await std::move(ready)) controller->jumpToPage(index);
}
