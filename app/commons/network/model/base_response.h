#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// The service's envelope {"code", "msg", "data", "total"}; code 200 is success.
struct BaseResponse {
  std::optional<QString> msg;
  Json code;  // as received, any JSON type (500 when set locally after a transport failure)
  Json data;  // as received
  std::optional<std::int64_t> total;  // only in answers to paged lists

  // A code sent as text never counts; 200 as a real number does.
  bool isSuccess() const { return code.is_number() && code == 200; }
  // The code when it is a whole number that fits, for application errors.
  std::optional<int> intCode() const;

  static BaseResponse fromJson(const Json& json);
  // As fromJson, with data given by the caller instead of read from "data".
  static BaseResponse fromJsonData(const Json& json, Json data);
  // {"msg", "code", "data", "total"} in this order; total is null when it was absent.
  Json toJson() const;
};
