#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/data_response.h"
#include "commons/network/model/json_fields.h"

struct OrderStrData {
  std::optional<JsonNumber> orderStatus;
  std::optional<QString> url;  // the payment address, shown as a QR code

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("orderStatus", self.orderStatus);
    field("url", self.url);
  }

  static OrderStrData fromJson(const Json& json) {
    return json_fields::decode<OrderStrData>(json, "OrderStrData");
  }
};

// The answer of the payment address of an order.
using OrderStrResponse = DataResponse<OrderStrData>;
