#include "commons/network/model/user_info_response.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// Applies `field` to each key and member, in field order; shared by both conversions.
template <class Record, class Visit>
void eachField(Record& record, Visit&& field) {
  field("id", record.id);
  field("userNo", record.userNo);
  field("createTime", record.createTime);
  field("updateTime", record.updateTime);
  field("userName", record.userName);
  field("userIcon", record.userIcon);
  field("mobile", record.mobile);
  field("userNick", record.userNick);
  field("email", record.email);
  field("birthday", record.birthday);
  field("address", record.address);
  field("gender", record.gender);
  field("inviter", record.inviter);
  field("wechat", record.wechat);
  field("qq", record.qq);
  field("weibo", record.weibo);
  field("status", record.status);
  field("redEnvelope", record.redEnvelope);
  field("coupons", record.coupons);
  field("integral", record.integral);
  field("isCheckEmail", record.isCheckEmail);
  field("secondVerifyStatus", record.secondVerifyStatus);
}

void read(const Json& json, const char* key, std::optional<QString>& field) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return;
  if (!it->is_string())
    throw std::invalid_argument(std::string("UserInfoData.") + key + " is not a text");
  field = QString::fromStdString(it->get<std::string>());
}

void read(const Json& json, const char* key, std::optional<qint64>& field) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return;
  if (!it->is_number_integer() ||
      (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))) {
    throw std::invalid_argument(std::string("UserInfoData.") + key + " is not an integer");
  }
  field = it->get<std::int64_t>();
}

Json toJsonValue(const std::optional<QString>& field) {
  return field ? Json(field->toStdString()) : Json(nullptr);
}
Json toJsonValue(const std::optional<qint64>& field) {
  return field ? Json(*field) : Json(nullptr);
}

}  // namespace

UserInfoData UserInfoData::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) throw std::invalid_argument("UserInfoData is not an object");
  UserInfoData record;
  eachField(record, [&](const char* key, auto& field) { read(json, key, field); });
  return record;
}

nlohmann::ordered_json UserInfoData::toJson() const {
  Json json = Json::object();
  eachField(*this, [&](const char* key, const auto& field) { json[key] = toJsonValue(field); });
  return json;
}
