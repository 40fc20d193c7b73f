#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "commons/utils/varno_parser_apk_info/apk_info.h"

// Reads the package name and version of an APK with an outside tool.
class ParserApkInfo {
 public:
  virtual ~ParserApkInfo() = default;

  // Keeps the tool's path when a file exists there; answers whether it did.
  virtual QCoro::Task<bool> aaptInit(QString path) = 0;
  // Runs the tool on the APK and reads its output. Fails with "aapt not found" without a tool.
  virtual QCoro::Task<ApkInfo> parseFile(QString apk) = 0;
  // Reads the text of a badging dump; always gives a record.
  virtual ApkInfo parseString(const QString& output) = 0;
};
