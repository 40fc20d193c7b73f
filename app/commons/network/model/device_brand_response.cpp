/*
 * Reads the brand list, whose data holds brands that in turn hold their models. Brands and models
 * each have a field list of their own, and both end in a shared one for their common keys. These
 * records are only read, so there is no writing side to keep in step.
 */
#include "commons/network/model/device_brand_response.h"

#include "commons/network/model/record_fields.h"

namespace {

// The keys that brands and models share, from "brandLevel" on (the types of some differ).
constexpr auto eachLevelField = [](auto& r, auto&& field) {
  field("brandLevel", r.brandLevel);
  field("parentId", r.parentId);
  field("sort", r.sort);
  field("status", r.status);
  field("deleted", r.deleted);
  field("createTime", r.createTime);
  field("updateTime", r.updateTime);
  field("mobileBrandList", r.mobileBrandList);
};

// No "id" is read for a model; its id comes from "paasBrandId".
constexpr auto eachModelField = [](auto& r, auto&& field) {
  field("paasBrandId", r.paasBrandId);
  field("brandName", r.brandName);
  field("propertyName", r.propertyName);
  // `field` is passed on as an lvalue, so the same callable handles the shared keys for this
  // record.
  eachLevelField(r, field);
};

constexpr auto eachBrandField = [](auto& r, auto&& field) {
  field("id", r.id);
  field("brandName", r.brandName);
  eachLevelField(r, field);
};

constexpr auto eachDeviceBrandResponseField = [](auto& r, auto&& field) {
  field("msg", r.msg);
  field("code", r.code);
  field("data", r.data);
};

}  // namespace

MobileBrandList MobileBrandList::fromJson(const Json& json) {
  return record_fields::readRecord<MobileBrandList>(json, eachModelField);
}

DeviceBrandData DeviceBrandData::fromJson(const Json& json) {
  return record_fields::readRecord<DeviceBrandData>(json, eachBrandField);
}

DeviceBrandResponse DeviceBrandResponse::fromJson(const Json& json) {
  return record_fields::readRecord<DeviceBrandResponse>(json, eachDeviceBrandResponseField);
}
