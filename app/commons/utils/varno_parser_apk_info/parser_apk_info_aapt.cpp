/*
 * Turns the packaging tool's badging dump into a record of package name and version. aaptInit has
 * to store a path before parseFile is called; parseFile then runs the tool, awaits it and passes
 * its standard output to parseString. Parsing goes line by line, and only a package line fills the
 * record.
 */
#include "commons/utils/varno_parser_apk_info/parser_apk_info_aapt.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <stdexcept>

#include "commons/utils/varno_parser_apk_info/tool_process.h"

namespace {

// One attribute of the package line: name='value', after at least one white-space character.
const QRegularExpression& attributeExpression() {
  // The value ends at the next single quote and may be empty: " name='com.a'" captures name and
  // com.a.
  static const QRegularExpression expression(QStringLiteral(R"(\s+(\w+)\s*=\s*'([^']*)')"));
  return expression;
}

// Keeps a missing attribute apart from an empty one: versionName='' gives an empty string, no
// versionName at all gives no value.
std::optional<QString> attribute(const std::map<QString, QString>& attributes, const char* name) {
  const auto found = attributes.find(QLatin1String(name));
  return found == attributes.end() ? std::nullopt : std::optional<QString>(found->second);
}

}  // namespace

// parseString calls the logger for each line without a null test, so a logger must be given.
ParserApkInfoAapt::ParserApkInfoAapt(std::shared_ptr<Logger> logger) : _logger(std::move(logger)) {}

QCoro::Task<bool> ParserApkInfoAapt::aaptInit(QString path) {
  // A refused path leaves one stored earlier in place.
  if (path.isEmpty() || !QFileInfo::exists(path)) co_return false;
  _aaptPath = path;
  co_return true;
}

QCoro::Task<ApkInfo> ParserApkInfoAapt::parseFile(QString apk) {
  if (!_aaptPath || _aaptPath->isEmpty()) throw std::runtime_error("aapt not found");
  auto running =
      runTool(*_aaptPath, {QStringLiteral("dump"), QStringLiteral("badging"), apk}, parseTimeoutMs);
  const ToolRun run = co_await std::move(running);
  co_return parseString(QString::fromUtf8(run.standardOutput));
}

ApkInfo ParserApkInfoAapt::parseString(const QString& output) {
  // The two-character break comes first, or each "\r\n" would count as two breaks and yield an
  // extra empty line.
  static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
  ApkInfo info;
  for (const QString& line : output.split(lineBreaks)) {
    _logger->log(QStringLiteral("row >> ") + line);
    // "package: name='a'" splits into "package" and " name='a'"; the space left at the front is
    // what the attribute expression needs before the first name.
    const QStringList pieces = line.split(QLatin1Char(':'));
    if (pieces.size() < 2) {
      _logger->log(QStringLiteral("error row >> ") + line);
      continue;
    }
    if (pieces[0] != QLatin1String("package")) continue;
    std::map<QString, QString> attributes;
    auto matches = attributeExpression().globalMatch(pieces[1]);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      attributes[match.captured(1)] = match.captured(2);
    }
    // The three values are replaced together, so a later package line overrides an earlier one,
    // even with absent values.
    info.packageName = attribute(attributes, "name");
    info.versionCode = attribute(attributes, "versionCode");
    info.versionName = attribute(attributes, "versionName");
  }
  return info;
}
