#pragma once

#include <QString>
#include <optional>

// What the APK tool's badging dump tells of a package; each value absent when the dump lacks it.
struct ApkInfo {
  std::optional<QString> packageName;  // the package's "name"
  std::optional<QString> versionCode;  // as the tool printed it
  std::optional<QString> versionName;

  bool operator==(const ApkInfo&) const = default;
};
