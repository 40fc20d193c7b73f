#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "commons/network/model/response/purchase/goods_response_data.h"
#include "provider/device_purchase_pages.h"
#include "provider/state_notifier.h"

class PageController;
class ProviderContainer;

// One tab of the purchase screen.
struct PurchasePageEntry {
  QString key;
  QString name;
};

// The purchase screen's tabs in order; a tab's position is its page index.
const std::vector<PurchasePageEntry>& purchasePages();

// A way of paying, compared by its code; the code is what goes to the server.
struct PayType {
  int code;
  QString name;
  QString icon;  // asset shown 24 high in the pay-type list

  static const PayType wxPay;
  static const PayType aliPay;
  static const std::vector<PayType>& values();

  // "PayType(1, 微信支付)".
  QString toString() const;
  bool operator==(const PayType& other) const { return code == other.code; }
};

// The goods catalogue as the states share it: one list per load, never changed.
using GoodsCatalogue = std::shared_ptr<const std::vector<GoodsResponseData>>;

// A category of an SPU by id, pointing into the catalogue the state holds.
using CategoryEntries = std::vector<std::pair<QString, const Categories*>>;

// Fields to replace in DevicePurchaseState::copyWith; those left empty keep their value. A
// catalogue given here (not null) restarts the choices from its head.
struct DevicePurchaseChanges {
  std::optional<int> pageIndex = std::nullopt;
  std::optional<GoodsCatalogue> goods = std::nullopt;
  std::optional<int> spuIndex = std::nullopt;
  std::optional<QString> categoryId = std::nullopt;
  std::optional<int> skuIndex = std::nullopt;
  std::optional<int> purchaseNumber = std::nullopt;
  std::optional<int> payTypeCode = std::nullopt;
};

// The catalogue and the customer's choices on the purchase screen. Immutable; every change
// makes a normalised copy.
struct DevicePurchaseState {
  ProviderContainer* container = nullptr;
  int pageIndex = 0;
  GoodsCatalogue goods{};  // null until the first load
  int spuIndex = 0;
  QString categoryId{};
  int skuIndex = 0;
  int purchaseNumber = 1;
  int payTypeCode = 1;

  DevicePurchaseState copyWith(DevicePurchaseChanges changes) const;

  // --- Derived values, computed on every read ---

  // The key of the shown tab, none when the index is out of range.
  std::optional<QString> activePageKey() const;
  // The first supplier of the catalogue.
  const GoodsResponseData* good() const;
  // The first supplier's SPUs, empty without a catalogue.
  const std::vector<Spus>& spus() const;
  // The SPU at spuIndex, null when out of range.
  const Spus* spu() const;
  // The chosen SPU's categories that offer at least one SKU for purchase, in server order.
  CategoryEntries categories() const;
  const Categories* category() const;
  // The chosen category's SKUs offered for purchase, in order.
  std::vector<const SkuList*> skus() const;
  // The SKU at skuIndex, else the first one, else null.
  const SkuList* sku() const;
  const std::vector<Param>& features() const;
  const std::vector<Games>& games() const;
  // The chosen SKU's lowPrice times purchaseNumber (0.0 without a SKU or a price).
  double totalAmount() const;
  double payableAmount() const;
};

// Whether a SKU is offered for purchase (purchaseDisplay is not 1), respectively renewal.
bool offeredForPurchase(const SkuList& sku);
bool offeredForRenewal(const SkuList& sku);

// What the purchase and renewal states derive alike from their chosen category.
namespace goods_choice {
// The category's SKUs that pass `offered`, in order; empty without a category or SKU list.
std::vector<const SkuList*> offeredSkus(const Categories* category,
                                        bool (*offered)(const SkuList&));
// The SKU at `index`, else the first one, else null.
const SkuList* chosenSku(const std::vector<const SkuList*>& skus, int index);
// The category's features and games, empty when absent.
const std::vector<Param>& features(const Categories* category);
const std::vector<Games>& games(const Categories* category);
// The SKU's lowPrice (0.0 without a SKU or a price) times `count`.
double amount(const SkuList* sku, int count);
// The SKU's currency symbol, "￥" without a SKU or a symbol.
QString currencySymbol(const SkuList* sku);
}  // namespace goods_choice

// Holds the goods catalogue and the choices of the purchase screen, and the page controller
// that moves the screen between its tabs. Made at first use and kept for the whole run.
class DevicePurchaseNotifier : public StateNotifier<DevicePurchaseState> {
 public:
  explicit DevicePurchaseNotifier(ProviderContainer& container);
  ~DevicePurchaseNotifier() override;

  const std::shared_ptr<PageController>& pageController() const { return _pageController; }
  bool isDisposed() const { return *_disposed; }

  // Loads the catalogue under the loading overlay "同步商品信息..."; a failure keeps the
  // catalogue held and shows a failure toast.
  QCoro::Task<void> syncGoodsInfo();
  // Shows a tab: an index clamped to the tabs, a key of purchasePages, or none for the tab
  // held. Waits (at most 60 s) for the page view, then moves it, over 300 ms when animated.
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page = std::nullopt,
                                     bool animate = true);

  void setSpuIndex(int spuIndex);
  void setCategoryId(const QString& categoryId);
  void setSkuIndex(int skuIndex);
  void setPurchaseNumber(int purchaseNumber);
  void setPayTypeCode(int payTypeCode);

  void dispose();

 private:
  std::shared_ptr<PageController> _pageController;
  std::shared_ptr<bool> _disposed = std::make_shared<bool>(false);
};
