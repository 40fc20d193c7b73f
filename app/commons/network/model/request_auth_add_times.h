#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// More time for one authorisation.
struct AuthAddTimesData {
  std::optional<QString> authId;     // the authorisation record's `id` (not its `authId`)
  std::optional<std::int64_t> time;  // hours to add

  // {"authId", "time"}, nulls included.
  Json toJson() const;
};
