#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// The order page's filter: orderType is always null, orderStatus 1 on the unpaid tab and none
// on the tab of all orders, productType "CLOUD_MOBILE". The order list does not send it.
struct RequestUserOrder {
  std::optional<std::int64_t> orderStatus;
  std::optional<QString> productType;

  Json toJson() const;
};
