#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_fields.h"

// An envelope whose data is one record: msg, code and data, absent when null.
template <class Data>
struct DataResponse {
  std::optional<QString> msg;
  std::optional<JsonNumber> code;
  std::optional<Data> data;

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("msg", self.msg);
    field("code", self.code);
    field("data", self.data);
  }

  static DataResponse fromJson(const Json& json) {
    return json_fields::decode<DataResponse>(json, "response");
  }
};
