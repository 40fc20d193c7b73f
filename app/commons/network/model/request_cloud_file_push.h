#pragma once

#include <QString>
#include <vector>

#include "commons/network/model/json_reader.h"

// Pushes a cloud-disk file to phones.
struct RequestCloudFilePush {
  std::vector<QString> bdyCodeList;  // the target phones' pod ids
  QString id;                        // the file record's id

  static RequestCloudFilePush fromJson(const Json& json);
  // {"bdyCode", "bdyCodeList", "id"}; "bdyCode" is always null.
  Json toJson() const;
};
