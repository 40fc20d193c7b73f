#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Renewal of phones: {"skuId", "userProductIds", "renewalSeconds": null}.
struct RequestOrderRenew {
  std::optional<QString> skuId{};                        // the chosen renewal SKU
  std::optional<std::vector<QString>> userProductIds{};  // the phones to renew

  Json toJson() const;
};

// Purchase of new phones. couponId, buyMachineOrSeconds and activityAmount carry no choice of
// the client and are always sent as null.
struct RequestNewOrderCommit {
  std::optional<QString> skuId;
  std::optional<QString> cloudDeviceCategoryId;  // the chosen category
  std::optional<std::int64_t> amount;            // the number of phones
  std::optional<std::int64_t> isApp;             // 2 from the purchase screen

  Json toJson() const;
};
