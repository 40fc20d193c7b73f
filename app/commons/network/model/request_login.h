#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_reader.h"

// Password log-in, sent as the query.
struct RequestLogin {
  std::optional<QString> deviceToken{};  // the machine's device id; left out when absent
  std::optional<QString> mobile{};
  std::optional<QString> password{};

  // deviceToken only when present, then mobile and password, nulls included.
  Json toJson() const;
};
