#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The user record of the service; `mobile` is the key of a user throughout the client. Every
// field is optional; a record made without arguments has none set.
struct UserInfoData {
  std::optional<QString> id = std::nullopt;
  std::optional<QString> userNo = std::nullopt;
  std::optional<QString> createTime = std::nullopt;
  std::optional<QString> updateTime = std::nullopt;
  std::optional<QString> userName = std::nullopt;
  std::optional<QString> userIcon = std::nullopt;
  std::optional<QString> mobile = std::nullopt;
  std::optional<QString> userNick = std::nullopt;
  std::optional<QString> email = std::nullopt;
  std::optional<QString> birthday = std::nullopt;
  std::optional<QString> address = std::nullopt;
  std::optional<qint64> gender = std::nullopt;
  std::optional<qint64> inviter = std::nullopt;
  std::optional<QString> wechat = std::nullopt;
  std::optional<QString> qq = std::nullopt;
  std::optional<QString> weibo = std::nullopt;
  std::optional<qint64> status = std::nullopt;
  std::optional<qint64> redEnvelope = std::nullopt;
  std::optional<qint64> coupons = std::nullopt;
  std::optional<QString> integral = std::nullopt;
  std::optional<qint64> isCheckEmail = std::nullopt;        // 1: the account's codes go by e-mail
  std::optional<qint64> secondVerifyStatus = std::nullopt;  // 0: new-device verification on

  // Reads every key with a type check (a missing key or null is none); a value of another
  // type, or a JSON value that is not an object, throws std::invalid_argument.
  static UserInfoData fromJson(const nlohmann::ordered_json& json);
  // All 22 keys in field order, nulls included.
  nlohmann::ordered_json toJson() const;

  bool operator==(const UserInfoData&) const = default;
};
