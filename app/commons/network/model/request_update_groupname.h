#pragma once

#include <QString>
#include <optional>

#include "commons/network/model/json_reader.h"

// Renames a group.
struct RequestUpdateGroupName {
  Json id;                      // the group's id
  std::optional<QString> name;  // the new name

  // {"id", "name", "sort"}; the group keeps its position, so "sort" is always null.
  Json toJson() const;
};
