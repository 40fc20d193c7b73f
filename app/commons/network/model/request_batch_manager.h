#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// The body of the batch operations chosen by name.
struct RequestBatchManager {
  // Phone ids for root, factory reset and restart; pod ids for the random handset model.
  std::optional<std::vector<QString>> productIds;
  // Root on (true) or off (false); null for every other operation.
  std::optional<bool> root;

  // {"productIds", "root"}, nulls included.
  Json toJson() const;
};
