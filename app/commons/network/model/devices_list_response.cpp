/*
 * Turns the device list's answer into typed records, and a device record back into JSON. One field
 * list drives both directions of DeviceData, while the outer answer is read key by key. That
 * decoder takes msg and code first, because the code decides whether the elements of data are
 * decoded at all.
 */
#include "commons/network/model/devices_list_response.h"

#include "commons/network/model/record_fields.h"

namespace {

// The order of these calls is the key order of toJson(), so moving a line changes the JSON
// written.
constexpr auto eachDeviceDataField = [](auto& r, auto&& field) {
  field("createTime", r.createTime);
  field("updateTime", r.updateTime);
  field("id", r.id);
  field("userId", r.userId);
  field("authorizedId", r.authorizedId);
  field("name", r.name);
  field("code", r.code);
  field("groupId", r.groupId);
  field("type", r.type);
  field("skuId", r.skuId);
  field("spuId", r.spuId);
  field("cloudId", r.cloudId);
  field("uphoneId", r.uphoneId);
  field("accessType", r.accessType);
  field("isAuthorizedOperate", r.isAuthorizedOperate);
  field("status", r.status);
  field("seconds", r.seconds);
  field("endTime", r.endTime);
  field("mark", r.mark);
  field("sort", r.sort);
  field("categoryCode", r.categoryCode);
  field("supplierCode", r.supplierCode);
  field("aliasSupplierCode", r.aliasSupplierCode);
  field("orderId", r.orderId);
  field("orderDetailId", r.orderDetailId);
  field("authType", r.authType);
  field("freezeStatus", r.freezeStatus);
  field("cloudStatus", r.cloudStatus);
  field("uuid", r.uuid);
  field("nickName", r.nickName);
  field("cityId", r.cityId);
  field("hasRoot", r.hasRoot);
  field("now", r.now);
  field("categoryId", r.categoryId);
  field("endDateSort", r.endDateSort);
  field("connect", r.connect);
  field("icon", r.icon);
  field("channel", r.channel);
  field("serial", r.serial);
  field("screen", r.screen);
  field("serveIp", r.serveIp);
  field("serverUrl", r.serverUrl);
  field("brixCloudPhoneDisplay", r.brixCloudPhoneDisplay);
  field("price", r.price);
  field("isMacro", r.isMacro);
  field("isBindIp", r.isBindIp);
  field("shiftTime", r.shiftTime);
};

}  // namespace

DeviceData DeviceData::fromJson(const Json& json) {
  return record_fields::readRecord<DeviceData>(json, eachDeviceDataField);
}

Json DeviceData::toJson() const { return record_fields::writeRecord(*this, eachDeviceDataField); }

DevicesListResponse DevicesListResponse::fromJson(const Json& json) {
  json_reader::requireObject(json, "DevicesListResponse");
  DevicesListResponse response;
  response.msg = json_reader::optText(json, "msg");
  // optInt takes JSON integers only: a code sent as 200.0 or as text throws here and is not
  // treated as a failed answer.
  response.code = json_reader::optInt(json, "code");
  const Json* data = json_reader::member(json, "data");
  if (data == nullptr || data->is_null()) return response;
  // A failed answer keeps whatever list it carries out of the device tables.
  response.data.emplace();
  // An absent code is unequal to 200 and so counts as a failure. With code 500 and three devices
  // in data, the result is an empty list and the three elements are not even type-checked.
  if (response.code == 200) {
    // data is known to be present and not null, so this gives a list or throws; an error in the
    // third element carries "data[2]" in its path.
    response.data = json_reader::optList<DeviceData>(json, "data", &DeviceData::fromJson);
  }
  return response;
}
