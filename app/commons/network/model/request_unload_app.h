#pragma once

#include <QString>
#include <vector>

#include "commons/network/model/json_reader.h"

// Uninstalls apps from phones.
struct RequestUploadSomeApp {
  std::vector<QString> ids;          // the app records' ids
  std::vector<QString> bdyCodeList;  // the phones' pod ids

  static RequestUploadSomeApp fromJson(const Json& json);
  // {"ids", "bdyCodeList"}.
  Json toJson() const;
};
