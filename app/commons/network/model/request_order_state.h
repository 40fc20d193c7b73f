#pragma once

#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// The state of an order, asked as the query.
struct RequestOrderState {
  std::optional<std::int64_t> orderNo;  // the order number parsed from its text

  Json toJson() const { return Json{{"orderNo", orderNo ? Json(*orderNo) : Json()}}; }
};
