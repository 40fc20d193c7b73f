#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/data_response.h"
#include "commons/network/model/json_fields.h"

// A new order.
struct OrderData {
  std::optional<QString> orderNo;  // passed on to the payment address call
  std::optional<QString> orderId;
  std::optional<JsonNumber> price;
  std::optional<JsonNumber> timout;  // seconds the order stays payable (spelt so by the service)

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("orderNo", self.orderNo);
    field("orderId", self.orderId);
    field("price", self.price);
    field("timout", self.timout);
  }

  static OrderData fromJson(const Json& json) {
    return json_fields::decode<OrderData>(json, "OrderData");
  }
};

// The answer of a purchase or renewal submission.
using OrderSubmitResponse = DataResponse<OrderData>;
