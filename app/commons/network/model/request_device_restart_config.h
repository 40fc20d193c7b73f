#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// A new scheduled restart: `circulateNum` restarts, one every hour:minute:second.
struct DeviceRestartConfig {
  std::optional<std::vector<QString>> userProductIds;  // phone ids
  std::optional<std::int64_t> hour;
  std::optional<std::int64_t> minute;
  std::optional<std::int64_t> second;
  std::optional<std::int64_t> circulateNum;

  // {"userProductIds", "hour", "minute", "second", "circulateNum"}, nulls included.
  Json toJson() const;
};

// A changed scheduled restart.
struct DeviceUpdateConfig {
  std::optional<QString> id;  // the task's id
  std::optional<std::int64_t> hour;
  std::optional<std::int64_t> minute;
  std::optional<std::int64_t> second;
  std::optional<std::int64_t> circulateNum;

  // {"id", "hour", "minute", "second", "circulateNum"}, nulls included.
  Json toJson() const;
};

// Deletes scheduled-restart tasks.
struct RequestRestartDelete {
  std::optional<std::vector<QString>> ids;  // the tasks' ids

  // {"ids"}, null included.
  Json toJson() const;
};
