/*
 * Ties Device's members to their JSON keys and column names in one list, and hands each
 * conversion, the hash and the text form to the shared record_fields helpers. The device list
 * reader builds its key rules from the same list, so a change here reaches both ways of reading
 * JSON.
 */
#include "database/device.h"

const std::vector<RecordField<Device>>& Device::fields() {
  // Built once, on the first call; the language makes that safe across threads. The device list
  // reader tries the key after the last one found before scanning, so keeping the server's order
  // saves time. It also gives each key one bit of 64: these 44 and its own three make 47.
  static const std::vector<RecordField<Device>> list{
      {"id", &Device::id},
      {"userId", &Device::userId},
      {"authorizedId", &Device::authorizedId},
      {"name", &Device::name},
      {"code", &Device::code},
      {"groupId", &Device::groupId},
      {"type", &Device::type},
      {"skuId", &Device::skuId},
      {"spuId", &Device::spuId},
      {"cloudId", &Device::cloudId},
      {"uphoneId", &Device::uphoneId},
      {"accessType", &Device::accessType},
      {"isAuthorizedOperate", &Device::isAuthorizedOperate},
      {"seconds", &Device::seconds},
      {"endTime", &Device::endTime},
      {"mark", &Device::mark},
      {"sort", &Device::sort},
      {"categoryCode", &Device::categoryCode},
      {"supplierCode", &Device::supplierCode},
      {"aliasSupplierCode", &Device::aliasSupplierCode},
      {"orderId", &Device::orderId},
      {"orderDetailId", &Device::orderDetailId},
      {"authType", &Device::authType},
      {"freezeStatus", &Device::freezeStatus},
      {"cloudStatus", &Device::cloudStatus},
      {"uuid", &Device::uuid},
      {"nickName", &Device::nickName},
      {"cityId", &Device::cityId},
      {"hasRoot", &Device::hasRoot},
      {"now", &Device::now},
      {"categoryId", &Device::categoryId},
      {"endDateSort", &Device::endDateSort},
      {"connect", &Device::connect},
      {"icon", &Device::icon},
      {"channel", &Device::channel},
      {"serial", &Device::serial},
      {"screen", &Device::screen},
      {"serveIp", &Device::serveIp},
      {"serverUrl", &Device::serverUrl},
      {"brixCloudPhoneDisplay", &Device::brixCloudPhoneDisplay},
      {"price", &Device::price},
      {"isMacro", &Device::isMacro},
      {"isBindIp", &Device::isBindIp},
      {"shiftTime", &Device::shiftTime},
  };
  return list;
}

Device Device::fromJson(const nlohmann::ordered_json& map) {
  return record_fields::fromJson<Device>(map);
}

nlohmann::ordered_json Device::toJson() const { return record_fields::toJson(*this); }

// Null fields are left out, so a Device holding just id and sort yields those two columns.
ColumnValues Device::toColumns() const { return record_fields::toColumns(*this); }

std::size_t Device::hashCode() const { return record_fields::hash(*this); }

QString Device::toString() const { return record_fields::toString(*this); }
