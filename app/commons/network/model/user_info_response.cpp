/*
 * Defines the user records' JSON conversions, each passing its type or record to json_fields,
 * driven by the `fields` lists.
 */
#include "commons/network/model/user_info_response.h"

UserInfoData UserInfoData::fromJson(const Json& json) {
  return json_fields::decode<UserInfoData>(json, "UserInfoData");
}

Json UserInfoData::toJson() const { return json_fields::encode(*this); }

UserInfoResponse UserInfoResponse::fromJson(const Json& json) {
  return json_fields::decode<UserInfoResponse>(json, "UserInfoResponse");
}
