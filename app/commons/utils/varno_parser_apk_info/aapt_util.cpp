/*
 * Picks one candidate for the packaging tool, the file in the given folder before the one on PATH,
 * and hands its path out only after its version command has answered as expected.
 */
#include "commons/utils/varno_parser_apk_info/aapt_util.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <exception>

#include "commons/utils/varno_parser_apk_info/tool_process.h"

namespace {

// The tool beside the client, else on PATH; none when neither exists.
std::optional<QString> candidate(const QString& folder) {
  // The parts are simply joined, so the folder needs its closing slash: "/opt/app/" gives
  // "/opt/app/aapt2".
  const QString beside = folder + QLatin1String(AaptUtil::toolName);
  if (QFileInfo(beside).isFile()) return beside;
  const QString onPath = QStandardPaths::findExecutable(QLatin1String(AaptUtil::toolName));
  if (!onPath.isEmpty()) return onPath;
  return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<QString>> AaptUtil::getAaptApp(QString folder) {
  const std::optional<QString> tool = candidate(folder);
  if (!tool) co_return std::nullopt;
  ToolRun run;
  try {
    auto running = runTool(*tool, {QStringLiteral("version")}, versionTimeoutMs);
    // A failed start is thrown out of this await, which is why it stands inside the try.
    run = co_await std::move(running);
  } catch (const std::exception&) {
    co_return std::nullopt;  // a tool that cannot run counts as missing
  }
  const QString version = QString::fromLocal8Bit(run.standardError);
  // The exit code tells something only about a run that ended by itself, so `finished` is tested
  // first.
  if (run.finished && run.exitCode == 0 &&
      version.startsWith(QLatin1String("Android Asset Packaging Tool"))) {
    co_return tool;
  }
  co_return std::nullopt;
}
