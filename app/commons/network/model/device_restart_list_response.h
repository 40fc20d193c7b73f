#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

// One scheduled-restart task: 14 keys, every one optional.
struct RestartRecordData {
  std::optional<QString> id;  // sent as macroId and in the ids to delete
  std::optional<QString> userId;
  std::optional<JsonNumber> status;
  std::optional<QString> restartDate;  // the time of the next restart
  std::optional<QString> createDate;
  std::optional<QString> updateDate;
  std::optional<QString> batchNumber;
  std::optional<JsonNumber> count;
  std::optional<JsonNumber> totalNum;
  std::optional<JsonNumber> circulateNum;  // the number of restarts
  std::optional<JsonNumber> deviceNum;     // the number of phones in the task
  std::optional<JsonNumber> hourDate;      // the interval between restarts
  std::optional<JsonNumber> minuteDate;
  std::optional<JsonNumber> secondDate;

  static RestartRecordData fromJson(const Json& json);
  // All 14 keys in the order above, each from its own field, nulls included.
  Json toJson() const;
};

// The scheduled-restart tasks.
struct DeviceRestartListResponse {
  std::optional<QString> msg;
  std::optional<JsonNumber> code;  // an integer or a real
  std::optional<std::vector<RestartRecordData>> data;

  static DeviceRestartListResponse fromJson(const Json& json);
};
