/*
 * Keeps the purchase screen's choices consistent with a loaded goods catalogue and works out the
 * offer and price from them. A load or a setter passes its changes to copyWith, which corrects
 * choices that no longer fit, and setState publishes the result. Readers then go from catalogue to
 * SPU, category, SKU and amount, afresh at each call. The pointers they return lead into the
 * shared catalogue, so they last only while some state holds it. Coroutines share a disposed flag
 * with the notifier, because it may go while they wait.
 */
#include "provider/device_purchase.h"

#include <algorithm>
#include <exception>

#include "commons/methods.h"
#include "commons/network/request/utils/purchase_module.h"
#include "commons/utils/clock_wait.h"
#include "commons/utils/overlay_actions.h"
#include "commons/widgets/page_controller.h"

namespace {

// A static list, so that functions returning a reference have something lasting to refer to when
// there is no catalogue.
const std::vector<Spus>& noSpus() {
  static const std::vector<Spus> none;
  return none;
}

// Bounds-checked access: with three items, index 2 gives the last one, while -1 and 3 give null.
// The pointer is valid only as long as the vector is neither changed nor destroyed.
template <class T>
const T* at(const std::vector<T>& items, int index) {
  return index >= 0 && index < int(items.size()) ? &items[std::size_t(index)] : nullptr;
}

const Categories* firstCategory(const Spus* spu) {
  if (spu == nullptr || !spu->categories || spu->categories->empty()) return nullptr;
  return &spu->categories->front().second;
}

const Categories* categoryById(const Spus* spu, const QString& id) {
  if (spu == nullptr || !spu->categories) return nullptr;
  for (const auto& [key, category] : *spu->categories) {
    if (key == id) return &category;
  }
  return nullptr;
}

// Only the first supplier's SPUs are ever read; a null or empty catalogue, or a supplier without
// SPUs, gives the shared empty list.
const std::vector<Spus>& spusOf(const GoodsCatalogue& goods) {
  if (!goods || goods->empty() || !goods->front().spus) return noSpus();
  return *goods->front().spus;
}

}  // namespace

// switchActivePage clamps to this list's size and turns a key into its position here, so "renew"
// is page 1. Reordering the entries changes which page each key opens.
const std::vector<PurchasePageEntry>& purchasePages() {
  static const std::vector<PurchasePageEntry> pages{
      {QStringLiteral("purchase"), QStringLiteral("设备购买")},
      {QStringLiteral("renew"), QStringLiteral("设备续费")},
      {QStringLiteral("exchange"), QStringLiteral("兑换管理")},
  };
  return pages;
}

const PayType PayType::wxPay{1, QStringLiteral("微信支付"),
                             QStringLiteral("assets/svg/pay_type_wechat.svg")};
const PayType PayType::aliPay{2, QStringLiteral("支付宝支付"),
                              QStringLiteral("assets/svg/pay_type_alipay.svg")};

// The list copies the two constants at the first call, so that call must come after this unit's
// static objects are initialised.
const std::vector<PayType>& PayType::values() {
  static const std::vector<PayType> all{wxPay, aliPay};
  return all;
}

QString PayType::toString() const { return QStringLiteral("PayType(%1, %2)").arg(code).arg(name); }

bool offeredForPurchase(const SkuList& sku) { return sku.purchaseDisplay != 1; }

bool offeredForRenewal(const SkuList& sku) { return sku.renewalDisplay != 1; }

namespace goods_choice {

// The result points at the category's own SKUs instead of copying them, so the category must
// outlive it. Positions count only the SKUs that pass: if the first of three is not offered, index
// 0 is the second.
std::vector<const SkuList*> offeredSkus(const Categories* category,
                                        bool (*offered)(const SkuList&)) {
  std::vector<const SkuList*> skus;
  if (category == nullptr || !category->skuList) return skus;
  for (const SkuList& sku : *category->skuList) {
    if (offered(sku)) skus.push_back(&sku);
  }
  return skus;
}

// With two SKUs, index 1 gives the second and index 5 falls back to the first, so a leftover index
// still yields a SKU whenever there is one.
const SkuList* chosenSku(const std::vector<const SkuList*>& skus, int index) {
  if (index >= 0 && index < int(skus.size())) return skus[std::size_t(index)];
  return skus.empty() ? nullptr : skus.front();
}

const std::vector<Param>& features(const Categories* category) {
  static const std::vector<Param> none;
  return category != nullptr && category->param ? *category->param : none;
}

const std::vector<Games>& games(const Categories* category) {
  static const std::vector<Games> none;
  return category != nullptr && category->games ? *category->games : none;
}

// A lowPrice of 20.5 and a count of 3 give 61.5; a missing SKU or price counts as 0.0, not as an
// error.
double amount(const SkuList* sku, int count) {
  const double price = sku != nullptr && sku->lowPrice ? sku->lowPrice->toDouble() : 0.0;
  return price * count;
}

QString currencySymbol(const SkuList* sku) {
  return sku != nullptr && sku->currencySymbol ? *sku->currencySymbol : QStringLiteral("￥");
}

}  // namespace goods_choice

DevicePurchaseState DevicePurchaseState::copyWith(DevicePurchaseChanges changes) const {
  DevicePurchaseState next = *this;
  next.pageIndex = changes.pageIndex.value_or(pageIndex);
  // A null catalogue is treated like none given, so the one held stays.
  if (changes.goods && *changes.goods) next.goods = *changes.goods;
  next.spuIndex = changes.spuIndex.value_or(spuIndex);
  next.categoryId = changes.categoryId.value_or(categoryId);
  next.skuIndex = changes.skuIndex.value_or(skuIndex);
  next.purchaseNumber = changes.purchaseNumber.value_or(purchaseNumber);
  next.payTypeCode = changes.payTypeCode.value_or(payTypeCode);

  // SPU, category, SKU and number given in the same change are overwritten here, since they may
  // refer to the old catalogue. The page and the pay type are kept.
  if (changes.goods && *changes.goods) {
    // A new catalogue: the choices restart from its head.
    const std::vector<Spus>& spus = spusOf(next.goods);
    const Categories* first = firstCategory(spus.empty() ? nullptr : &spus.front());
    next.spuIndex = 0;
    next.skuIndex = 0;
    next.categoryId = first != nullptr && first->id ? *first->id : QString();
    next.purchaseNumber = first != nullptr && first->skuList && !first->skuList->empty() ? 1 : 0;
    return next;
  }

  const std::vector<Spus>& spus = spusOf(next.goods);
  const Spus* spu = at(spus, next.spuIndex);
  // The index is corrected only when this change did not set it. Asking for SPU 9 of two keeps 9,
  // and with no SPU the category id becomes empty and the number 0; the next change that leaves
  // the SPU out brings it back to 0.
  if (spu == nullptr && !changes.spuIndex) {
    spu = spus.empty() ? nullptr : &spus.front();
    next.spuIndex = 0;
    next.skuIndex = 0;
  }
  // After a switch of SPU the category id is kept if the new SPU has it too, else its first
  // category is taken.
  const Categories* category = categoryById(spu, next.categoryId);
  if (category == nullptr) category = firstCategory(spu);
  next.categoryId = category != nullptr && category->id ? *category->id : QString();
  const SkuList* sku =
      category != nullptr && category->skuList ? at(*category->skuList, next.skuIndex) : nullptr;
  // As with the SPU, an index set by this change stays even when out of range; one carried over
  // from before falls back to the first SKU.
  if (sku == nullptr && !changes.skuIndex) {
    sku = category != nullptr && category->skuList && !category->skuList->empty()
              ? &category->skuList->front()
              : nullptr;
    next.skuIndex = 0;
  }
  // The number is 0 exactly when no SKU was found, otherwise at least 1: a request for -3 becomes
  // 1, and a 0 left from an empty category becomes 1 once a SKU is there.
  next.purchaseNumber = sku == nullptr ? 0 : std::max(1, next.purchaseNumber);
  return next;
}

std::optional<QString> DevicePurchaseState::activePageKey() const {
  const PurchasePageEntry* page = at(purchasePages(), pageIndex);
  return page ? std::optional(page->key) : std::nullopt;
}

const GoodsResponseData* DevicePurchaseState::good() const {
  return goods && !goods->empty() ? &goods->front() : nullptr;
}

const std::vector<Spus>& DevicePurchaseState::spus() const { return spusOf(goods); }

const Spus* DevicePurchaseState::spu() const { return at(spus(), spuIndex); }

CategoryEntries DevicePurchaseState::categories() const {
  CategoryEntries entries;
  const Spus* chosen = spu();
  if (chosen == nullptr || !chosen->categories) return entries;
  // Bound by reference on purpose: the entry stores the address of the catalogue's own category,
  // and a copy's address would dangle after the loop step.
  for (const auto& [id, category] : *chosen->categories) {
    if (category.skuList &&
        std::any_of(category.skuList->begin(), category.skuList->end(), offeredForPurchase)) {
      entries.emplace_back(id, &category);
    }
  }
  return entries;
}

const Categories* DevicePurchaseState::category() const {
  // The temporary list lives until the loop ends, and the returned pointer leads into the
  // catalogue, not into that list. A chosen category with no SKU for purchase is not found, so the
  // SKU and amount are empty too.
  for (const auto& [id, category] : categories()) {
    if (id == categoryId) return category;
  }
  return nullptr;
}

std::vector<const SkuList*> DevicePurchaseState::skus() const {
  return goods_choice::offeredSkus(category(), offeredForPurchase);
}

const SkuList* DevicePurchaseState::sku() const {
  return goods_choice::chosenSku(skus(), skuIndex);
}

const std::vector<Param>& DevicePurchaseState::features() const {
  return goods_choice::features(category());
}

const std::vector<Games>& DevicePurchaseState::games() const {
  return goods_choice::games(category());
}

double DevicePurchaseState::totalAmount() const {
  return goods_choice::amount(sku(), purchaseNumber);
}

double DevicePurchaseState::payableAmount() const { return totalAmount() - 0.0; }

DevicePurchaseNotifier::DevicePurchaseNotifier(ProviderContainer& container)
    : StateNotifier(DevicePurchaseState{.container = &container}),
      _pageController(std::make_shared<PageController>(0)) {}

DevicePurchaseNotifier::~DevicePurchaseNotifier() { dispose(); }

void DevicePurchaseNotifier::dispose() {
  // The destructor calls this again after an explicit dispose, so a second call must do nothing.
  if (*_disposed) return;
  *_disposed = true;
  // Drops only the notifier's share; a page switch still waiting holds its own until it ends.
  _pageController.reset();
}

QCoro::Task<void> DevicePurchaseNotifier::syncGoodsInfo() {
  // Copied before the wait, as reading the member afterwards would touch a notifier that may be
  // gone.
  const std::shared_ptr<bool> disposed = _disposed;
  overlay_actions::showLoading(QStringLiteral("同步商品信息..."));
  try {
    auto request = purchase_module::getGoodsInfo();
    const ApiResponse<GoodsInfoResponse> response = co_await std::move(request);
    if (!*disposed) {
      const std::optional<GoodsInfoResponse>& record = response.data;
      if (record && record->code == JsonNumber(200)) {
        DevicePurchaseChanges changes;
        // A successful answer without data leaves the changes empty, so the catalogue held is kept
        // and merely normalised again.
        if (record->data) {
          changes.goods = std::make_shared<const std::vector<GoodsResponseData>>(*record->data);
        }
        setState(state().copyWith(std::move(changes)));
      } else {
        overlay_actions::toast(overlay_actions::failureText(QStringLiteral("同步商品信息失败"),
                                                            record ? record->msg : std::nullopt,
                                                            overlay_actions::fullWidthColon, false),
                               false);
      }
    }
  } catch (const std::exception& error) {
    overlay_actions::toast(QStringLiteral("同步商品信息失败: ") + QString::fromUtf8(error.what()),
                           false);
  }
  // Reached after success, failure or disposal alike, so the overlay opened above does not stay
  // up.
  overlay_actions::closeLoading();
}

QCoro::Task<void> DevicePurchaseNotifier::switchActivePage(std::optional<PurchasePage> page,
                                                           bool animate) {
  const std::shared_ptr<bool> disposed = _disposed;
  const int pageCount = int(purchasePages().size());
  int index = state().pageIndex;
  if (const qint64* number = page ? std::get_if<qint64>(&*page) : nullptr) {
    // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed: -1 gives 0 and
    // 7 gives 2 with three tabs.
    index = int(std::clamp<qint64>(*number, 0, pageCount - 1));
  } else if (const QString* key = page ? std::get_if<QString>(&*page) : nullptr) {
    for (int i = 0; i < pageCount; ++i) {
      if (purchasePages()[std::size_t(i)].key == *key) index = i;
    }
  }
  // Published before the wait, so the state names the new tab even if the page view never
  // attaches.
  if (index != state().pageIndex) setState(state().copyWith({.pageIndex = index}));

  // From here on only what the wait shares: this notifier may be gone when it ends.
  const std::shared_ptr<PageController> controller = _pageController;
  // The disposed test comes first because the controller is null when this is called after
  // dispose.
  auto ready = methods::ensurePageControllerReady(
      [disposed, controller] { return !*disposed && controller->hasClients(); },
      [disposed] { return *disposed; }, clock_wait::pollClock());
  const bool attached = co_await std::move(ready);
  if (!attached || *disposed) co_return;
  // The page the state names now: a switch asked for while this one waited wins.
  index = state().pageIndex;
  if (animate) {
    auto move =
        controller->animateToPage(index, std::chrono::milliseconds(300), QEasingCurve::InOutCubic);
    co_await std::move(move);
  } else {
    controller->jumpToPage(index);
  }
}

void DevicePurchaseNotifier::setSpuIndex(int spuIndex) {
  // The SKU index is carried into the new SPU's category and returns to 0 only if that category's
  // list is too short.
  if (spuIndex != state().spuIndex) setState(state().copyWith({.spuIndex = spuIndex}));
}

void DevicePurchaseNotifier::setCategoryId(const QString& categoryId) {
  if (categoryId != state().categoryId) setState(state().copyWith({.categoryId = categoryId}));
}

void DevicePurchaseNotifier::setSkuIndex(int skuIndex) {
  if (skuIndex != state().skuIndex) setState(state().copyWith({.skuIndex = skuIndex}));
}

void DevicePurchaseNotifier::setPurchaseNumber(int purchaseNumber) {
  // An equal value publishes nothing. A different one is still normalised, so asking for 0 with a
  // SKU chosen publishes 1.
  if (purchaseNumber != state().purchaseNumber) {
    setState(state().copyWith({.purchaseNumber = purchaseNumber}));
  }
}

void DevicePurchaseNotifier::setPayTypeCode(int payTypeCode) {
  if (payTypeCode != state().payTypeCode) setState(state().copyWith({.payTypeCode = payTypeCode}));
}
