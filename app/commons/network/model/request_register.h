#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_fields.h"

// Registration, sent as the query.
struct RequestRegister {
  std::optional<QString> code{};  // the SMS code
  std::optional<QString> mobile{};
  std::optional<QString> password{};

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("code", self.code);
    field("mobile", self.mobile);
    field("password", self.password);
  }

  // All three keys in this order, nulls included.
  Json toJson() const { return json_fields::encode(*this); }
};
