#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Moves phones into a group; sent as the query.
struct RequestMoveGroup {
  std::optional<std::vector<QString>> userProductIds;  // phone ids
  Json userMobileGroupId;                              // the target group's id

  // {"userProductIds", "userMobileGroupId"}, nulls included.
  Json toJson() const;
};
