#pragma once

#include <QString>

#include "commons/network/model/json_reader.h"

// The query of the duplicate check by MD5.
struct RequestCloudFileExists {
  QString fileMd5;
  QString fileName;  // the MD5 followed by the lower-case extension with its dot

  static RequestCloudFileExists fromJson(const Json& json);
  // {"fileMd5", "fileName"}.
  Json toJson() const;
};
