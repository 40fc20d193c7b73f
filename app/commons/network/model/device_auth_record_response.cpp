/*
 * Reads a page of authorisation records and can write a single record back. The record's field
 * list serves both its fromJson and toJson; the page's list serves reading alone, since the page
 * has no toJson.
 */
#include "commons/network/model/device_auth_record_response.h"

#include "commons/network/model/record_fields.h"

namespace {

// The order of the calls follows the members in the header, which toJson promises as its key
// order, so a new field belongs at the same place in both.
constexpr auto eachRecordField = [](auto& r, auto&& field) {
  field("createTime", r.createTime);
  field("updateTime", r.updateTime);
  field("id", r.id);
  field("authId", r.authId);
  field("authMobile", r.authMobile);
  field("authName", r.authName);
  // One letter pair separates "authId", the lender, from "authedId", the receiver; both are
  // optional texts, so the compiler would not catch a mix-up.
  field("authedId", r.authedId);
  field("authedName", r.authedName);
  field("endTime", r.endTime);
  field("repayTime", r.repayTime);
  field("authEndTime", r.authEndTime);
  field("hour", r.hour);
  field("productId", r.productId);
  field("status", r.status);
  field("productName", r.productName);
  field("authedMobile", r.authedMobile);
  field("productType", r.productType);
  field("authedProductId", r.authedProductId);
  field("spuId", r.spuId);
  field("optImgUrl", r.optImgUrl);
};

constexpr auto eachDeviceAuthRecordResponseField = [](auto& r, auto&& field) {
  field("msg", r.msg);
  field("code", r.code);
  field("total", r.total);
  field("data", r.data);
};

}  // namespace

AuthRecordData AuthRecordData::fromJson(const Json& json) {
  return record_fields::readRecord<AuthRecordData>(json, eachRecordField);
}

Json AuthRecordData::toJson() const { return record_fields::writeRecord(*this, eachRecordField); }

DeviceAuthRecordResponse DeviceAuthRecordResponse::fromJson(const Json& json) {
  return record_fields::readRecord<DeviceAuthRecordResponse>(json,
                                                             eachDeviceAuthRecordResponseField);
}
