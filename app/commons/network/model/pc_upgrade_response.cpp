/*
 * Decodes the version answer in two stages, the outer object key by key and the nested record
 * through its field list.
 */
#include "commons/network/model/pc_upgrade_response.h"

PcUpgradeInfo PcUpgradeInfo::fromJson(const Json& json) {
  return json_fields::decode<PcUpgradeInfo>(json, "PcUpgradeInfo");
}

PcUpgradeInfoResponse PcUpgradeInfoResponse::fromJson(const Json& json) {
  json_reader::requireObject(json, "PcUpgradeInfoResponse");
  PcUpgradeInfoResponse response;
  response.msg = json_reader::optText(json, "msg");
  response.code = json_fields::optNumber(json, "code");
  const Json* data = json_reader::member(json, "data");
  // The pointer test comes first because the other two dereference it; all three run before
  // requireObject, which accepts only an object.
  const bool noData = data == nullptr || data->is_null() || *data == "";
  if (!noData) {
    try {
      response.now =
          json_fields::recordOrEmptyText<PcUpgradeInfo>(json_reader::requireObject(*data), "now");
    } catch (const JsonDecodeError& error) {
      throw error.within("data");
    }
  }
  return response;
}
