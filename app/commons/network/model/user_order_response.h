/*
 * Decodes the order list into three nested records: the answer, its orders and the lines of each
 * order. Each record names its JSON keys once in `fields`, and its fromJson hands the type to
 * json_fields::decode, so decoding the answer reaches the lines through the vector members.
 * Members typed Json impose no type on the value; the others are optional and must be tested
 * before use.
 */
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_fields.h"

// One line of an order.
struct OrdersDetailList {
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<JsonNumber> id;
  // A number, while UserOrderData::id is text, so matching a line to its order by these two needs
  // a conversion.
  std::optional<JsonNumber> orderId;
  std::optional<JsonNumber> skuId;
  std::optional<QString> logo;
  std::optional<QString> name;
  Json title;
  Json productId;
  Json validityTime;
  std::optional<JsonNumber> price;
  std::optional<JsonNumber> totalPrice;
  std::optional<JsonNumber> originalPrice;
  Json goodsStatus;
  std::optional<JsonNumber> status;
  std::optional<JsonNumber> goodsCount;
  std::optional<JsonNumber> couponPrice;
  Json couponId;
  Json userProductId;
  // Raw JSON, as is `surplusPrice`, while the other price members of a line are numbers; check the
  // type before adding them up.
  Json upgradeSurplusPrice;
  Json surplusPrice;
  Json endTime;
  Json upgradeCategoryId;
  Json originalCategoryId;

  // A key reaches its member only through this list; a member without a line here stays at its
  // default after decoding.
  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("id", self.id);
    field("orderId", self.orderId);
    field("skuId", self.skuId);
    field("logo", self.logo);
    field("name", self.name);
    field("title", self.title);
    field("productId", self.productId);
    field("validityTime", self.validityTime);
    field("price", self.price);
    field("totalPrice", self.totalPrice);
    field("originalPrice", self.originalPrice);
    field("goodsStatus", self.goodsStatus);
    field("status", self.status);
    field("goodsCount", self.goodsCount);
    field("couponPrice", self.couponPrice);
    field("couponId", self.couponId);
    field("userProductId", self.userProductId);
    field("upgradeSurplusPrice", self.upgradeSurplusPrice);
    field("surplusPrice", self.surplusPrice);
    field("endTime", self.endTime);
    field("upgradeCategoryId", self.upgradeCategoryId);
    field("originalCategoryId", self.originalCategoryId);
  }

  static OrdersDetailList fromJson(const Json& json) {
    return json_fields::decode<OrdersDetailList>(json, "OrdersDetailList");
  }
};

// One order.
struct UserOrderData {
  std::optional<QString> createTime;
  std::optional<QString> updateTime;
  std::optional<QString> id;
  std::optional<QString> orderNo;
  std::optional<QString> userId;
  std::optional<JsonNumber> orderStatus;
  std::optional<JsonNumber> payType;
  std::optional<JsonNumber> payStatus;
  // Text, like `productType`, between members that are numbers, so compare it with a string.
  std::optional<QString> orderType;
  std::optional<QString> productType;
  std::optional<JsonNumber> originalPrice;
  std::optional<JsonNumber> totalPrice;
  std::optional<QString> logo;
  std::optional<QString> name;
  Json channerId;
  Json title;
  Json description;
  Json mark;
  Json address;
  Json phone;
  std::optional<JsonNumber> couponPrice;
  std::optional<QString> expireTime;
  std::optional<JsonNumber> goodsCategoryId;
  Json timout;
  // An absent list and an empty one are different states; test the optional before looping.
  std::optional<std::vector<OrdersDetailList>> ordersDetailList;
  // Raw JSON, as is `afterUpgrading`; nothing here checks its shape, so whoever reads it must.
  Json beforeUpgrading;
  Json afterUpgrading;
  std::optional<JsonNumber> upgradingNum;
  std::optional<JsonNumber> price;
  std::optional<JsonNumber> goodsCount;
  std::optional<JsonNumber> activityFreeNumber;
  std::optional<JsonNumber> activityFreeSeconds;

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("id", self.id);
    field("orderNo", self.orderNo);
    field("userId", self.userId);
    field("orderStatus", self.orderStatus);
    field("payType", self.payType);
    field("payStatus", self.payStatus);
    field("orderType", self.orderType);
    field("productType", self.productType);
    field("originalPrice", self.originalPrice);
    field("totalPrice", self.totalPrice);
    field("logo", self.logo);
    field("name", self.name);
    // The string is the JSON key itself. Respelling it, here or for `timout`, would look up a
    // different key.
    field("channerId", self.channerId);
    field("title", self.title);
    field("description", self.description);
    field("mark", self.mark);
    field("address", self.address);
    field("phone", self.phone);
    field("couponPrice", self.couponPrice);
    field("expireTime", self.expireTime);
    field("goodsCategoryId", self.goodsCategoryId);
    field("timout", self.timout);
    // Needs no reader argument, since OrdersDetailList has its own `fields` and fromJson.
    field("ordersDetailList", self.ordersDetailList);
    field("beforeUpgrading", self.beforeUpgrading);
    field("afterUpgrading", self.afterUpgrading);
    field("upgradingNum", self.upgradingNum);
    field("price", self.price);
    field("goodsCount", self.goodsCount);
    field("activityFreeNumber", self.activityFreeNumber);
    field("activityFreeSeconds", self.activityFreeSeconds);
  }

  static UserOrderData fromJson(const Json& json) {
    return json_fields::decode<UserOrderData>(json, "UserOrderData");
  }
};

// The order list.
struct UserOrderResponse {
  // JsonNumber, like `code` below, whereas RowsPageResponse holds both keys as std::int64_t; the
  // two answer types are not interchangeable.
  std::optional<JsonNumber> total;
  std::optional<std::vector<UserOrderData>> data;
  // Kept as raw JSON; the typed orders are in `data`.
  Json rows;
  std::optional<JsonNumber> code;
  std::optional<QString> msg;

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("total", self.total);
    field("data", self.data);
    field("rows", self.rows);
    field("code", self.code);
    field("msg", self.msg);
  }

  // Entry point for the list; the orders and their lines are decoded as part of this call.
  static UserOrderResponse fromJson(const Json& json) {
    return json_fields::decode<UserOrderResponse>(json, "UserOrderResponse");
  }
};
