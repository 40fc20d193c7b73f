#pragma once

#include <QString>

#include "commons/network/model/json_reader.h"
#include "commons/network/model/record_fields.h"

// The progress of one object of an upload task, from the object-storage channel's events.
struct FileProgressChannel {
  QString filePath = {};  // local path of the object being uploaded
  QString fileName = {};  // the object key
  JsonNumber totalSize = 0;
  JsonNumber transferredSize = 0;

  // Starts from the defaults and takes each key that is present and not null; a value of
  // another type fails with a JsonDecodeError.
  static FileProgressChannel fromJson(const Json& json);
  // {"filePath", "fileName", "totalSize", "transferredSize"}.
  Json toJson() const;
};
