#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commons/network/model/json_reader.h"

// Ends authorisations.
struct RequestBatchCancelAuth {
  std::optional<std::vector<QString>> authIds;  // the records' `id`s

  // {"authIds"}, null included.
  Json toJson() const;
};
