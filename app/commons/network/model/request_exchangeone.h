#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_reader.h"

// Renewal of one phone by an exchange code.
struct RequestExchangeOne {
  std::optional<QString> exchangeCode{};   // left out when absent
  std::optional<QString> userProductId{};  // the phone to renew

  Json toJson() const;
};
