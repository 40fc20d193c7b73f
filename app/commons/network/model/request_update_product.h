#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_reader.h"

// Renames one phone; sent as the query.
struct RequestUpdateProduct {
  std::optional<QString> id;    // the phone id
  std::optional<QString> name;  // the new name

  // {"id", "name"}, nulls included.
  Json toJson() const;
};
