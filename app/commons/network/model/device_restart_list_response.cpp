/*
 * Reads the list of scheduled-restart tasks and can write a single task back. A task's field list
 * serves both its fromJson and toJson, so the two use the same keys; the answer around the tasks
 * is only read.
 */
#include "commons/network/model/device_restart_list_response.h"

namespace {

// The calls follow the member order that the header promises for toJson. Eight members share the
// number type and six the text type, so a key paired with the wrong member of its type would still
// compile.
constexpr auto eachRestartRecordField = [](auto& r, auto&& field) {
  field("id", r.id);
  field("userId", r.userId);
  field("status", r.status);
  field("restartDate", r.restartDate);
  field("createDate", r.createDate);
  field("updateDate", r.updateDate);
  field("batchNumber", r.batchNumber);
  field("count", r.count);
  field("totalNum", r.totalNum);
  field("circulateNum", r.circulateNum);
  field("deviceNum", r.deviceNum);
  field("hourDate", r.hourDate);
  field("minuteDate", r.minuteDate);
  field("secondDate", r.secondDate);
};

constexpr auto eachDeviceRestartListResponseField = [](auto& r, auto&& field) {
  field("msg", r.msg);
  field("code", r.code);
  field("data", r.data);
};

}  // namespace

RestartRecordData RestartRecordData::fromJson(const Json& json) {
  return record_fields::readRecord<RestartRecordData>(json, eachRestartRecordField);
}

Json RestartRecordData::toJson() const {
  return record_fields::writeRecord(*this, eachRestartRecordField);
}

DeviceRestartListResponse DeviceRestartListResponse::fromJson(const Json& json) {
  return record_fields::readRecord<DeviceRestartListResponse>(json,
                                                              eachDeviceRestartListResponseField);
}
