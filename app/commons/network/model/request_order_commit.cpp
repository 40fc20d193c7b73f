/*
 * Builds the renewal and purchase bodies key by key, mixing members with constant nulls; the
 * assignments set the key order.
 */
#include "commons/network/model/request_order_commit.h"

#include "commons/network/model/json_fields.h"

using json_fields::write;

Json RequestOrderRenew::toJson() const {
  Json json = Json::object();
  json["skuId"] = write(skuId);
  json["userProductIds"] = write(userProductIds);
  // The key is sent as null rather than left out, and no member can set it.
  json["renewalSeconds"] = nullptr;
  return json;
}

Json RequestNewOrderCommit::toJson() const {
  Json json = Json::object();
  json["skuId"] = write(skuId);
  json["couponId"] = nullptr;
  json["cloudDeviceCategoryId"] = write(cloudDeviceCategoryId);
  json["amount"] = write(amount);
  json["isApp"] = write(isApp);
  json["buyMachineOrSeconds"] = nullptr;
  json["activityAmount"] = nullptr;
  return json;
}
