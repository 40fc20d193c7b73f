#pragma once

#include <memory>
#include <optional>

#include "commons/utils/varno_parser_apk_info/logger.h"
#include "commons/utils/varno_parser_apk_info/parser_apk_info.h"

// The APK reader over the Android asset packaging tool: "aapt2 dump badging <apk>", whose
// "package:" line carries the name, version code and version name. Cheap; made anew per file.
class ParserApkInfoAapt : public ParserApkInfo {
 public:
  explicit ParserApkInfoAapt(std::shared_ptr<Logger> logger);

  QCoro::Task<bool> aaptInit(QString path) override;
  QCoro::Task<ApkInfo> parseFile(QString apk) override;
  ApkInfo parseString(const QString& output) override;

  const std::optional<QString>& aaptPath() const { return _aaptPath; }

  // How long the tool may take over one APK before it is stopped.
  static constexpr int parseTimeoutMs = 60000;

 private:
  std::shared_ptr<Logger> _logger;
  std::optional<QString> _aaptPath;
};
