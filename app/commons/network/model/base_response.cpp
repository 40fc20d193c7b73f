/*
 * Converts between the service's envelope and BaseResponse, keeping code and data as raw JSON;
 * intCode narrows the code only on request.
 */
#include "commons/network/model/base_response.h"

#include <cmath>
#include <limits>

std::optional<int> BaseResponse::intCode() const {
  if (code.is_number_integer()) {
    const auto value = code.get<std::int64_t>();
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
      return static_cast<int>(value);
    }
  } else if (code.is_number_float()) {
    const double value = code.get<double>();
    // The bound lies below INT_MAX (2147483647), so the cast is defined. It also stops infinity,
    // while NaN fails the first test: 401.0 gives 401, 401.5 gives none.
    if (std::trunc(value) == value && std::fabs(value) < 2e9) return static_cast<int>(value);
  }
  return std::nullopt;
}

BaseResponse BaseResponse::fromJson(const Json& json) {
  return fromJsonData(json, json_reader::any(json_reader::requireObject(json, "envelope"), "data"));
}

BaseResponse BaseResponse::fromJsonData(const Json& json, Json data) {
  // Checked here too, since callers may come directly and not through fromJson.
  json_reader::requireObject(json, "envelope");
  BaseResponse response;
  response.msg = json_reader::optText(json, "msg");
  response.code = json_reader::any(json, "code");
  response.data = std::move(data);
  if (json.contains("total")) response.total = json_reader::optInt(json, "total");
  return response;
}

Json BaseResponse::toJson() const {
  Json json = Json::object();
  json["msg"] = msg ? Json(msg->toStdString()) : Json();
  json["code"] = code;
  json["data"] = data;
  // An absent total is written as null, so the key is always there.
  json["total"] = total ? Json(*total) : Json();
  return json;
}
