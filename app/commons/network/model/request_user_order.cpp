/*
 * Builds the order filter's JSON key by key, starting from an empty object.
 */
#include "commons/network/model/request_user_order.h"

#include "commons/network/model/json_fields.h"

Json RequestUserOrder::toJson() const {
  Json json = Json::object();
  // No member backs this key, so callers cannot set it.
  json["orderType"] = nullptr;
  json["orderStatus"] = json_fields::write(orderStatus);
  json["productType"] = json_fields::write(productType);
  return json;
}
