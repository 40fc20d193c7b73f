#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_fields.h"

// The payment address of an order, asked as the query.
struct RequestOrderStr {
  std::optional<QString> orderNo;       // the order number as text
  std::optional<std::int64_t> payType;  // the chosen way of payment
  std::optional<QString> source;        // "pc" from the screens

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("orderNo", self.orderNo);
    field("payType", self.payType);
    field("source", self.source);
  }

  Json toJson() const { return json_fields::encode(*this); }
};
