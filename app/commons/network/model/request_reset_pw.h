#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_fields.h"

// Change of password while logged in.
struct RequestResetPw {
  std::optional<QString> code{};      // the code received
  std::optional<QString> password{};  // the new password

  template <class Self, class Field>
  static void fields(Self& self, Field&& field) {
    field("code", self.code);
    field("password", self.password);
  }

  // Both keys in this order, nulls included.
  Json toJson() const { return json_fields::encode(*this); }
};
