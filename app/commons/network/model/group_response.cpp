/*
 * Maps one device group to and from JSON through a single field list, so a key added there is both
 * read and written.
 */
#include "commons/network/model/group_response.h"

#include "commons/network/model/record_fields.h"

namespace {

// Members typed Json, such as id and userProducts, take whatever arrives, while sort and the other
// typed ones insist on their type.
constexpr auto eachGroupField = [](auto& r, auto&& field) {
  field("createTime", r.createTime);
  field("updateTime", r.updateTime);
  field("id", r.id);
  field("name", r.name);
  field("userId", r.userId);
  field("parentId", r.parentId);
  field("sort", r.sort);
  field("status", r.status);
  field("supplierCode", r.supplierCode);
  field("categoryId", r.categoryId);
  field("isDefault", r.isDefault);
  field("userProducts", r.userProducts);
  field("userProductCount", r.userProductCount);
};

}  // namespace

GroupData GroupData::fromJson(const Json& json) {
  return record_fields::readRecord<GroupData>(json, eachGroupField);
}

Json GroupData::toJson() const { return record_fields::writeRecord(*this, eachGroupField); }
