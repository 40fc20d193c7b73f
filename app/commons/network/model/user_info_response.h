#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_fields.h"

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

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("id", self.id);
    field("userNo", self.userNo);
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("userName", self.userName);
    field("userIcon", self.userIcon);
    field("mobile", self.mobile);
    field("userNick", self.userNick);
    field("email", self.email);
    field("birthday", self.birthday);
    field("address", self.address);
    field("gender", self.gender);
    field("inviter", self.inviter);
    field("wechat", self.wechat);
    field("qq", self.qq);
    field("weibo", self.weibo);
    field("status", self.status);
    field("redEnvelope", self.redEnvelope);
    field("coupons", self.coupons);
    field("integral", self.integral);
    field("isCheckEmail", self.isCheckEmail);
    field("secondVerifyStatus", self.secondVerifyStatus);
  }

  // Reads every key with a type check (a missing key or null is none); a value of another
  // type, or a JSON value that is not an object, throws JsonDecodeError (an
  // std::invalid_argument).
  static UserInfoData fromJson(const Json& json);
  // All 22 keys in field order, nulls included.
  Json toJson() const;

  bool operator==(const UserInfoData&) const = default;
};

// The answer of the user record; data is absent when the service sends null or "".
struct UserInfoResponse {
  std::optional<QString> msg;
  std::optional<std::int64_t> code;
  std::optional<UserInfoData> data;

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("msg", self.msg);
    field("code", self.code);
    field("data", self.data, json_fields::recordOrEmptyText<UserInfoData>);
  }

  static UserInfoResponse fromJson(const Json& json);
};
