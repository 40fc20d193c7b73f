#pragma once

#include "commons/utils/varno_parser_apk_info/logger.h"

// The logger of every APK reader of the application: it keeps nothing.
class DisableLogger : public Logger {
 public:
  void log(const QString&) override {}
};
