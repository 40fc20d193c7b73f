/*
 * Makes "Varno" the default logger, writing either to a rotating file or to standard error. Both
 * ways end in UseAsDefault, which sets the level and flush policy. In initLog the old logs are
 * deleted before the new one is opened, as its name matches "*.log" too and it would be removed
 * while in use.
 */
#include "app/run_log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <spdlog/version.h>

#include "app/debugger.h"
#include "utils/app_path.h"
#include "utils/delete_files.h"

namespace {

constexpr char kLoggerName[] = "Varno";
constexpr std::size_t kMaxFileSize = 5 * 1024 * 1024;
constexpr std::size_t kMaxFiles = 3;

std::shared_ptr<spdlog::logger> CreateLogger(const std::string& file) {
  // spdlog throws when a name is registered twice, so the name is freed first and the setup can be
  // repeated.
  spdlog::drop(kLoggerName);
  try {
    return spdlog::rotating_logger_mt(kLoggerName, file, kMaxFileSize, kMaxFiles, false);
  } catch (const spdlog::spdlog_ex& error) {
    spdlog::drop(kLoggerName);
    auto logger = spdlog::stderr_logger_mt(kLoggerName);
    logger->warn("The log file cannot be written ({}); logging to standard error instead",
                 error.what());
    return logger;
  }
}

void UseAsDefault(const std::shared_ptr<spdlog::logger>& logger) {
  spdlog::set_default_logger(logger);
  const bool debugger = IsDebuggerAttached();
  logger->set_level(debugger ? spdlog::level::debug : spdlog::level::info);
  // Without a debugger, info lines may stay buffered until a warning or the shutdown flushes them.
  logger->flush_on(debugger ? spdlog::level::debug : spdlog::level::warn);
}

}  // namespace

void initLog() {
  const std::string folder = MakeAppPathW({"logs/"}, true);
  DeleteFilesByPattern(folder, "*.log");
  const std::shared_ptr<spdlog::logger> logger = CreateLogger(folder + "lumo-running.log");
  UseAsDefault(logger);
  if (IsDebuggerAttached()) {
    spdlog::debug("[{}@{}]: Welcome to spdlog version {}.{}.{} !", "initLog", __LINE__,
                  SPDLOG_VER_MAJOR, SPDLOG_VER_MINOR, SPDLOG_VER_PATCH);
  }
}

void initLogWithoutFiles() {
  spdlog::drop(kLoggerName);
  UseAsDefault(spdlog::stderr_logger_mt(kLoggerName));
}
