#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Starts, restarts or stops an app on phones.
struct RequestBathApplication {
  std::optional<std::vector<QString>> upIds;  // phone ids
  std::optional<QString> commandType;         // "start", "restart" or "stop"
  std::optional<QString> pkg;                 // the app's Android package name

  // {"upIds", "commandType", "pkg"}, nulls included.
  Json toJson() const;
};
