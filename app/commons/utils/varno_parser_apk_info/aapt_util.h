#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Finds the Android asset packaging tool the APK reader runs.
class AaptUtil {
 public:
  AaptUtil() = delete;

  // The path of a usable "aapt2": the one in `folder` (which ends with "/"), else the one on
  // PATH. Usable means that "aapt2 version" ends with exit code 0 and writes a text beginning
  // with "Android Asset Packaging Tool" to its error output. Absent otherwise; never fails.
  static QCoro::Task<std::optional<QString>> getAaptApp(QString folder);

  static constexpr char toolName[] = "aapt2";
  // How long the version check may take before the tool counts as unusable.
  static constexpr int versionTimeoutMs = 10000;
};
