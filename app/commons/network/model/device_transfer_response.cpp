/*
 * Converts one transfer record between JSON and its struct by handing the same field list to a
 * generic reader and writer, so both directions cover the same keys.
 */
#include "commons/network/model/device_transfer_response.h"

#include "commons/network/model/record_fields.h"

namespace {

// `r` is generic because reading needs a mutable record and the const toJson() passes a const one.
constexpr auto eachDeviceTransferResponseRecordField = [](auto& r, auto&& field) {
  field("id", r.id);
  field("shiftNo", r.shiftNo);
  field("userId", r.userId);
  field("shiftUserId", r.shiftUserId);
  field("cloudCount", r.cloudCount);
  field("upIds", r.upIds);
  field("createTime", r.createTime);
  field("shiftMobile", r.shiftMobile);
};

}  // namespace

TransferRecordData TransferRecordData::fromJson(const Json& json) {
  return record_fields::readRecord<TransferRecordData>(json, eachDeviceTransferResponseRecordField);
}

Json TransferRecordData::toJson() const {
  return record_fields::writeRecord(*this, eachDeviceTransferResponseRecordField);
}
