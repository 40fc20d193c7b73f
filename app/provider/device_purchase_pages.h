#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <variant>

// A sub-page of the purchase page: its index, or its key ("purchase", "renew", "exchange").
using PurchasePage = std::variant<qint64, QString>;

// What the purchase page offers for choosing its sub-page
// (`DevicePurchaseNotifier::switchActivePage`); provided through the ProviderContainer
// (`overrideWith<DevicePurchasePages>`).
class DevicePurchasePages {
 public:
  virtual ~DevicePurchasePages() = default;

  // An index is clamped to the three sub-pages, a key selects its sub-page; no page or an
  // unknown key keeps the current one. A changed index publishes a new state; then, once the
  // sub-page view is attached (methods::ensurePageControllerReady, stopping when the notifier is
  // disposed), moves it to the sub-page: over 300 ms ease-in-out with `animate`, else at once.
  virtual QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page = std::nullopt,
                                             bool animate = true) = 0;
};
