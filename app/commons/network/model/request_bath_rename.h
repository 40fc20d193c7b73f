#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Renames phones as a prefix followed by serial numbers counting up from initialSize, padded
// with zeros to serialNumberDigit digits (the server does the naming).
struct RequestBathRename {
  std::optional<std::vector<QString>> upIds;  // phone ids
  std::optional<QString> name;                // the common prefix
  std::optional<std::int64_t> initialSize;
  std::optional<std::int64_t> serialNumberDigit;

  // {"upIds", "name", "initialSize", "serialNumberDigit"}, nulls included.
  Json toJson() const;
};
