// Lists, groups, connection data and promotions.
#include "commons/network/request/utils/device_module.h"

#include "commons/network/model/record_fields.h"
#include "commons/network/request/api_call.h"

namespace device_module {

using record_fields::value;

Result<DevicesListResponse> getDevices(Json isMacroNo, std::optional<QString> groupId,
                                       std::shared_ptr<BodyReader> reader) {
  Json query = Json::object();
  query["groupId"] = value(groupId);
  query["isMacroNo"] = std::move(isMacroNo);
  return api_call::getRecord<DevicesListResponse>(QStringLiteral("/api/userProduct/rewShiftList"),
                                                  std::move(query), std::move(reader));
}

Result<GroupResponse> getGroups(Json query) {
  return api_call::getRecord<GroupResponse>(QStringLiteral("/api/mobileGroup/list"),
                                            std::move(query));
}

Result<BaseResponse> saveDevicesOrder(Json order) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/userProduct/update/sort"),
                                            std::move(order));
}

Result<BaseResponse> saveDeviceGroupsOrder(Json order) {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/mobileGroup/update/sort"),
                                            std::move(order));
}

Result<BaseResponse> batchToken(std::vector<QString> upIds) {
  Json body = Json::object();
  body["upIds"] = value(upIds);
  body["onlineTimeSeconds"] = 86400;
  body["idleTime"] = 86400;
  body["isRefresh"] = 1;
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/phone/connect/phone/yhBatchV2"),
                                            std::move(body));
}

Result<BaseResponse> startSwipe(std::vector<QString> codeList, QString command) {
  Json body = Json::object();
  body["codeList"] = value(codeList);
  body["command"] = value(command);
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/phone/command"), std::move(body));
}

Result<BaseResponse> getActivityList() {
  return api_call::postRecord<BaseResponse>(QStringLiteral("/api/sys/activity/v2/queryPictureList"),
                                            Json::object());
}

Result<BaseResponse> getActivityInfo(QString activityCode) {
  Json body = Json::object();
  body["activityCode"] = value(activityCode);
  return api_call::postRecord<BaseResponse>(
      QStringLiteral("/api/sys/activity/v2/queryActivityV2List"), std::move(body));
}

Result<DeviceBrandResponse> deviceInfoList() {
  return api_call::getRecord<DeviceBrandResponse>(QStringLiteral("/api/mobileBrand/lumo/listPc"));
}

Result<DeviceBrandResponse> deviceInfoListZijie() {
  return api_call::getRecord<DeviceBrandResponse>(
      QStringLiteral("/api/userProduct/selectPodProperty"));
}

Result<BaseResponse> deviceInfoListBaidu() {
  return api_call::getRecord<BaseResponse>(QStringLiteral("/api/mobileBrand/bd/list"));
}

}  // namespace device_module
