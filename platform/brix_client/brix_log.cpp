/*
 * Keeps one log file for the whole process behind three plain functions.
 */
#include "brix_log.h"

#include "log_file.h"

namespace brix {

namespace {
podsim::LogFile& processLog() {
  static podsim::LogFile log;
  return log;
}
}  // namespace

bool startLog() {
  // Starting an open log reports success and keeps the file.
  if (processLog().isOpen()) return true;
  return processLog().open("logs/brix_client.log");
}

void stopLog() { processLog().close(); }

void logLine(std::string_view text) { processLog().write("brix_client", text); }

}  // namespace brix
