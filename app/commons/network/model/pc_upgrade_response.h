#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_fields.h"

// One version of the PC client.
struct PcUpgradeInfo {
  std::optional<QString> createTime{};
  std::optional<QString> updateTime{};
  std::optional<QString> id{};
  std::optional<QString> name{};
  std::optional<std::int64_t> packageType{};
  std::optional<QString> code{};
  std::optional<QString> parentId{};
  std::optional<std::int64_t> versionCode{};  // sent as decimal text; required
  std::optional<QString> versionName{};
  std::optional<std::int64_t> status{};
  std::optional<QString> url{};  // the installer; its last path segment names the download
  std::optional<QString> wgt{};
  std::optional<QString> content{};  // release notes
  std::optional<QString> iosOnline{};
  std::optional<QString> appStoreUrl{};
  std::optional<std::int64_t> adminVersion{};
  std::optional<QString> resVersionCode{};
  std::optional<QString> resVersionName{};
  std::optional<QString> resUrl{};

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("createTime", self.createTime);
    field("updateTime", self.updateTime);
    field("id", self.id);
    field("name", self.name);
    field("packageType", self.packageType);
    field("code", self.code);
    field("parentId", self.parentId);
    field("versionCode", self.versionCode, json_fields::requiredDecimal);
    field("versionName", self.versionName);
    field("status", self.status);
    field("url", self.url);
    field("wgt", self.wgt);
    field("content", self.content);
    field("iosOnline", self.iosOnline);
    field("appStoreUrl", self.appStoreUrl);
    field("adminVersion", self.adminVersion);
    field("resVersionCode", self.resVersionCode);
    field("resVersionName", self.resVersionName);
    field("resUrl", self.resUrl);
  }

  static PcUpgradeInfo fromJson(const Json& json);
};

// The answer of the version check: `now`, the newest version, is read from data.now and is
// absent when the client is up to date (data or now null or "").
struct PcUpgradeInfoResponse {
  std::optional<QString> msg;
  std::optional<JsonNumber> code;
  std::optional<PcUpgradeInfo> now;

  static PcUpgradeInfoResponse fromJson(const Json& json);
};
