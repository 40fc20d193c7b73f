// Goods, orders (paid a few seconds after the cashier shows its QR code), exchange codes.
#include "demo_data.h"
#include "demo_service.h"
#include "pod_control.h"

namespace demo_service {

namespace {

using Access = DemoService::Access;
using namespace std::chrono_literals;

// Counted from the moment the cashier is opened, not from when the order is placed; an order whose
// cashier is never opened stays unpaid.
constexpr auto kPaidAfter = 6s;

// Walks the catalogue level by level and returns the first SKU with this id, or null. The pointer
// leads into state.goods and holds only while the catalogue is left unchanged.
const Json* findSku(const State& state, const std::string& skuId) {
  for (const Json& supplier : state.goods) {
    for (const Json& spu : supplier["spus"]) {
      for (const Json& category : spu["categories"]) {
        for (const Json& sku : category["skuList"]) {
          if (sku["id"] == skuId) return &sku;
        }
      }
    }
  }
  return nullptr;
}

// The line total is the unit price times the count, so 3 at 20 make 60. The ids go through
// std::stoll, which throws on text that does not start with a number, so SKU ids in the catalogue
// have to be numeric.
Json detailLine(const std::string& orderId, const Json& sku, long long count,
                const Json& userProductId) {
  return Json{{"createTime", nowText()},
              {"updateTime", nowText()},
              {"id", std::stoll(orderId)},
              {"orderId", std::stoll(orderId)},
              {"skuId", std::stoll(sku["id"].get<std::string>())},
              {"logo", nullptr},
              {"name", sku["skuName"]},
              {"title", sku["title"]},
              {"productId", nullptr},
              {"validityTime", sku["seconds"]},
              {"price", sku["price"]},
              {"totalPrice", sku["price"].get<double>() * static_cast<double>(count)},
              {"originalPrice", sku["basePrice"]},
              {"goodsStatus", 1},
              {"status", 1},
              {"goodsCount", count},
              {"couponPrice", 0},
              {"couponId", nullptr},
              {"userProductId", userProductId},
              {"upgradeSurplusPrice", nullptr},
              {"surplusPrice", nullptr},
              {"endTime", nullptr},
              {"upgradeCategoryId", nullptr},
              {"originalCategoryId", nullptr}};
}

// Stores an unpaid order and answers with what the client needs to pay it. A purchase has one
// detail line carrying the full count; a renewal has one line per phone with a count of 1.
// Renewing 3 phones at 20 gives three lines of 20 and a total of 60.
Json newOrder(State& state, const Account& account, const Json& sku, long long count, bool renewal,
              const std::vector<std::string>& renewIds) {
  const std::string id = state.newId();
  // Order numbers stay distinct because newId() counts upwards: id 900001 becomes 2026900001.
  const std::string orderNo = "2026" + id;
  const double total = sku["price"].get<double>() * static_cast<double>(count);
  Json lines = Json::array();
  if (renewal) {
    for (const std::string& phoneId : renewIds) lines.push_back(detailLine(id, sku, 1, phoneId));
  } else {
    lines.push_back(detailLine(id, sku, count, nullptr));
  }
  Order order;
  order.owner = account.mobile;
  order.renewIds = renewIds;
  order.seconds = sku["seconds"].get<long long>();
  // A renewal has amount 0, so that its delivery extends phones without adding new ones.
  order.amount = renewal ? 0 : count;
  // expireTime, 10 minutes from now, and timout, 600 seconds, express the same period, and the
  // answer below repeats the 600. Change all three together.
  order.record =
      Json{{"createTime", nowText()},
           {"updateTime", nowText()},
           {"id", id},
           {"orderNo", orderNo},
           {"userId", account.userId},
           {"orderStatus", 0},
           {"payType", nullptr},
           {"payStatus", 0},
           {"orderType", renewal ? "renewal" : "buy"},
           {"productType", "CLOUD_MOBILE"},
           {"originalPrice", sku["basePrice"].get<double>() * static_cast<double>(count)},
           {"totalPrice", total},
           {"logo", nullptr},
           {"name", sku["skuName"]},
           {"channerId", nullptr},
           {"title", sku["title"]},
           {"description", nullptr},
           {"mark", nullptr},
           {"address", nullptr},
           {"phone", account.mobile},
           {"couponPrice", 0},
           {"expireTime", timeText(Clock::now() + 10min)},
           {"goodsCategoryId", std::stoll(sku["categoryId"].get<std::string>())},
           {"timout", 600},
           {"ordersDetailList", lines},
           {"beforeUpgrading", nullptr},
           {"afterUpgrading", nullptr},
           {"upgradingNum", 0},
           {"price", total},
           {"goodsCount", count},
           {"activityFreeNumber", 0},
           {"activityFreeSeconds", 0}};
  // Copied rather than moved, because the note below still reads from this order.
  state.orders.push_back(order);
  noteRecorded(Json{{"order", id},
                    {"orderType", order.record["orderType"]},
                    {"phones", renewIds},
                    {"amount", order.amount}});
  return ok(Json{{"orderNo", orderNo}, {"orderId", id}, {"price", total}, {"timout", 600}});
}

// Time is added to whichever is later, the rental's end or now. With 7 days bought, a phone with 2
// days left gets 9, and one that ran out 3 days ago gets 7 from today instead of 4.
void extend(Phone& phone, long long seconds) {
  const auto base = std::max(parseTime(phone.record["endTime"]), Clock::now());
  phone.record["endTime"] = timeText(base + std::chrono::seconds(seconds));
}

// New phones of a purchase or a redemption, served by the pod simulator from then on. The
// simulator is told while the state stays locked, before any answer can name the phone: a client
// that lists it and connects at once finds its pod there (a loopback exchange of a few lines).
// Without a simulator, or when it refuses, the phone is not served and shows offline.
void addPhones(State& state, const std::string& owner, long long count) {
  const Account* account = state.account(owner);
  const Json group = state.defaultGroup(owner).record["id"];
  // One call makes at most 20 phones, whatever the count; a count of 0, as from a renewal, makes
  // none.
  for (long long i = 0; i < count && i < 20; ++i) {
    const std::string id = state.newId();
    Phone phone;
    phone.owner = owner;
    // The phone record keeps the same token that addPod gives to the simulator, so it is generated
    // once and used for both.
    phone.podToken = randomHex(16);
    // The name ends in the last three digits of the id, 123 for 900123. Ids start above 900000, so
    // there are always three to take.
    const std::string name = "新购" + id.substr(id.size() - 3);
    const std::string podId = "demo-pod-n" + id;
    phone.record = phoneRecord(id, name, podId, "lumoyun", "lumoyun", "Veyra V1", group, "11",
                               Clock::now() + std::chrono::hours(24 * 30));
    phone.record["userId"] = account ? account->userId : "";
    phone.served = addPod(state.podPort, podId, phone.podToken, name);
    state.phones.push_back(std::move(phone));
  }
}

// Applies a paid order once.
void deliver(State& state, Order& order) {
  // The flag makes delivery happen once: a second call for the same order would otherwise extend
  // the phones or add new ones again.
  if (order.applied) return;
  order.applied = true;
  noteRecorded(Json{{"paid", order.record["id"]}});
  order.record["orderStatus"] = 1;
  order.record["payStatus"] = 1;
  order.record["payType"] = 1;
  // One path serves both kinds of order: a purchase has no renewIds and a renewal has amount 0. A
  // phone that has gone since the order was placed is skipped.
  for (const std::string& id : order.renewIds) {
    if (Phone* phone = state.phone(id)) extend(*phone, order.seconds);
  }
  addPhones(state, order.owner, order.amount);
}

// Another account's order number gives null, just like an unknown one, so callers answer both in
// the same way.
Order* ownOrder(State& state, const Call& call, const std::string& orderNo) {
  const std::string owner = sessionAccount(state, call)->mobile;
  for (Order& order : state.orders) {
    if (order.owner == owner && order.record["orderNo"] == orderNo) return &order;
  }
  return nullptr;
}

// Exchange types of the redemption history.
constexpr int kNewPhone = 0;
constexpr int kRenewal = 1;
// What the demo's exchange code gives: a phone of the standard 30 days' package, or 7 days.
constexpr const char* kNewPhoneSku = "2130";
// These SKUs only supply the goods name shown in the history. The time actually given is set
// elsewhere, 30 days in addPhones and 7 days in the exchangeRenewal route, so a change has to be
// made in both places.
constexpr const char* kRenewalSku = "2107";

// Adds one entry at the front, which keeps the history newest first. If the catalogue lacks the
// SKU, the goods name is left empty and the redemption is still recorded.
void recordExchange(State& state, const std::string& owner, const std::string& code, int type) {
  Json& list = state.exchanges[owner];
  // The entry may be null, either new or created by the list route's lookup, and has to be an
  // array before the insert.
  if (!list.is_array()) list = Json::array();
  const Json* sku = findSku(state, type == kRenewal ? kRenewalSku : kNewPhoneSku);
  list.insert(list.begin(), Json{{"exchangeCode", code},
                                 {"goodsName", sku ? (*sku)["skuName"] : Json("")},
                                 {"codeNo", "DH" + state.newId()},
                                 {"exchangeTime", isoTime(Clock::now())},
                                 {"exchangeType", type}});
}

}  // namespace

// Delivers the orders whose payment time has come. Nothing here runs on a timer, so payment takes
// effect at the next call: with the cashier opened at 12:00:00, a call at 12:00:05 does nothing
// and one at 12:00:06 delivers. Delivery adds phones and perhaps a group but no orders, so the
// loop over orders stays valid.
void settlePayments(State& state) {
  const auto now = Clock::now();
  for (Order& order : state.orders) {
    if (order.paidAt && *order.paidAt <= now && order.record["orderStatus"] == 0) {
      deliver(state, order);
    }
  }
}

// An order passes through several calls: a submit route stores it unpaid, getOrderStr starts the
// payment clock, settlePayments delivers it once the time is up, and getOrderState reports the
// outcome. Exchange codes skip all this and take effect within their own call.
void addCommerceRoutes(DemoService& service) {
  service.add("GET", "/api/goods/v3/goods/allInfoCategoryPC", Access::session,
              [](State& state, const Call&) {
                return Json{{"data", state.goods}, {"code", 200}, {"msg", "success"}};
              });
  service.add("POST", "/api/v2/order/submitBuy", Access::session,
              [](State& state, const Call& call) {
                const Json* sku = findSku(state, call.bodyText("skuId"));
                if (!sku) return failure(500, "商品不存在");
                // An amount that is missing or not an integer counts as 1; an integer outside 1 to
                // 100 is refused.
                const Json amount = call.body.value("amount", Json(1));
                const long long count = amount.is_number_integer() ? amount.get<long long>() : 1;
                if (count < 1 || count > 100) return failure(500, "购买数量不合法");
                return newOrder(state, *sessionAccount(state, call), *sku, count, false, {});
              });
  service.add(
      "POST", "/api/v2/order/submitRenewal", Access::session, [](State& state, const Call& call) {
        const Json* sku = findSku(state, call.bodyText("skuId"));
        if (!sku) return failure(500, "商品不存在");
        const Account* account = sessionAccount(state, call);
        std::vector<std::string> ids;
        // Phones that are unknown or not the caller's are dropped without an error, and the price
        // follows those that remain: three ids with one foreign among them are charged as two.
        // Only a list with none left is refused.
        for (const std::string& id : call.bodyList("userProductIds")) {
          const Phone* phone = state.phone(id);
          if (phone && phone->owner == account->mobile) ids.push_back(id);
        }
        if (ids.empty()) return failure(500, "请选择续费设备");
        return newOrder(state, *account, *sku, static_cast<long long>(ids.size()), true, ids);
      });
  service.add(
      "POST", "/api/order/getOrderStr", Access::session, [](State& state, const Call& call) {
        Order* order = ownOrder(state, call, call.text("orderNo"));
        if (!order) return failure(500, "订单不存在");
        if (order->record["orderStatus"] != 0) return failure(500, "订单已支付或已取消");
        // Set on the first opening only, so showing the cashier again does not put the payment
        // off: opened at 0 and again at 4 seconds, the order is still due at 6.
        if (!order->paidAt) order->paidAt = Clock::now() + kPaidAfter;
        order->record["payType"] = call.number("payType", 1);
        return ok(Json{{"orderStatus", 0},
                       {"url", "http://127.0.0.1/demo-pay?orderNo=" + call.text("orderNo")}});
      });
  service.add("POST", "/api/order/getOrderState", Access::session,
              [](State& state, const Call& call) {
                Order* order = ownOrder(state, call, call.text("orderNo"));
                if (!order) return failure(500, "订单不存在");
                // Goes by the delivery flag, so the client hears of success only once the phones
                // have been added or extended. Until then the code is 201, not a failure.
                if (order->applied) return ok(Json{{"orderStatus", 1}});
                return Json{{"code", 201}, {"msg", "等待支付"}, {"data", nullptr}};
              });
  service.add("GET", "/api/order/list", Access::session, [](State& state, const Call& call) {
    const std::string owner = sessionAccount(state, call)->mobile;
    Json list = Json::array();
    // Orders are appended as they are placed, so the backward walk lists the newest first. The
    // list is not paged, and total is simply its length.
    for (auto it = state.orders.rbegin(); it != state.orders.rend(); ++it) {
      if (it->owner == owner) list.push_back(it->record);
    }
    return Json{{"total", static_cast<long long>(list.size())},
                {"data", list},
                {"rows", nullptr},
                {"code", 200},
                {"msg", "success"}};
  });
  service.add("POST", "/api/productCode/exchangeBuy", Access::session,
              [](State& state, const Call& call) {
                if (!call.body.is_array() || call.body.empty()) return failure(500, "请输入兑换码");
                const std::string owner = sessionAccount(state, call)->mobile;
                // All codes are checked before anything is recorded, so one wrong code among
                // several redeems none of them.
                for (const Json& code : call.body) {
                  if (code != kExchangeCode) return failure(500, "兑换码无效");
                }
                // Each entry of the body counts, even the same code repeated: two entries give two
                // history lines and ask for two phones.
                for (std::size_t i = 0; i < call.body.size(); ++i) {
                  recordExchange(state, owner, kExchangeCode, kNewPhone);
                }
                addPhones(state, owner, static_cast<long long>(call.body.size()));
                return ok();
              });
  service.add("POST", "/api/productCode/exchangeRenewal", Access::session,
              [](State& state, const Call& call) {
                if (call.bodyText("exchangeCode") != kExchangeCode)
                  return failure(500, "兑换码无效");
                const std::string owner = sessionAccount(state, call)->mobile;
                Phone* phone = state.phone(call.bodyText("userProductId"));
                if (!phone || phone->owner != owner) return failure(500, "请选择续费设备");
                // 7 days in seconds, 604,800. The ownership test comes before this, so a refused
                // call changes neither the rental nor the history.
                extend(*phone, 7 * 86400);
                recordExchange(state, owner, kExchangeCode, kRenewal);
                noteRecorded(Json{{"exchangeRenewal", call.bodyText("userProductId")}});
                return ok();
              });
  service.add("GET", "/api/productCode/list", Access::session, [](State& state, const Call& call) {
    return paged(state.exchanges[sessionAccount(state, call)->mobile], call.number("pageNum", 1),
                 call.number("pageSize", 10));
  });
}

}  // namespace demo_service
