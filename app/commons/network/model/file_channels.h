#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commons/network/model/json_reader.h"

// One upload task of the cloud disk, as the transfer list keeps it. Made with designated
// initializers: FileChannel{.filePath = ..., .fileName = "files/<md5><ext>", ...}.
struct FileChannel {
  QString filePath = {};  // local path of the file
  QString fileMd5 = {};
  QString md5Name = {};   // MD5 and extension
  QString fileName = {};  // the object key: "files/", MD5 and extension
  QString appName = {};
  std::optional<std::int64_t> versionCode = std::nullopt;  // apps only
  std::optional<QString> versionName = std::nullopt;       // apps only
  std::optional<QString> package = std::nullopt;           // apps only
  QString fileUrl = {};                                    // download address of the object
  std::int64_t fileSize = 0;                               // bytes
  std::int64_t storage = 0;                                // KiB, rounded
  std::int64_t fileType = 0;                               // 1 app, 2 file, 3 image

  // The 13 keys in order, nulls included; "imgUrl" (after "package") is always null.
  Json toJson() const;
};
