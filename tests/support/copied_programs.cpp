#include "copied_programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>
#include <utility>

namespace test_support {

namespace {

constexpr QFile::Permissions kForAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther;

// The system's library folders (/lib, /lib64, /usr/lib and what lies below them), which every
// user reaches; the loader finds what lies there for any user.
bool InSystemLibraryFolder(const QString& path) {
  static const QRegularExpression system(QStringLiteral("^/(usr/)?lib[^/]*/"));
  return system.match(path).hasMatch();
}

// The libraries `file` loads, by the name the loader looks for and where it finds each now, as
// the loader's trace (ldd) lists them: those the libraries load too, each once.
QList<std::pair<QString, QString>> LoadedLibraries(const QString& file) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {file});
  if (!ldd.waitForFinished(60000) || ldd.exitStatus() != QProcess::NormalExit ||
      ldd.exitCode() != 0) {
    throw std::runtime_error("ldd cannot list the libraries of " + file.toStdString() + ": " +
                             ldd.readAllStandardError().toStdString());
  }
  const QString listed = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  // "\tname => /path/of/name (0x...)", or "\tname => not found".
  static const QRegularExpression entry(
      QStringLiteral("^\\s*(\\S+) => (.*?)(?: \\(0x[0-9a-f]+\\))?$"),
      QRegularExpression::MultilineOption);
  QList<std::pair<QString, QString>> libraries;
  for (auto match = entry.globalMatch(listed); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    if (!found.captured(2).startsWith(QLatin1Char('/'))) {
      throw std::runtime_error(file.toStdString() + " loads " + found.captured(1).toStdString() +
                               ", which is not found");
    }
    libraries.append({found.captured(1), found.captured(2)});
  }
  return libraries;
}

void CopyFile(const QString& source, const QString& target) {
  QFile::remove(target);
  if (!QFile::copy(source, target) || !QFile(target).setPermissions(kForAll)) {
    throw std::runtime_error("cannot copy " + source.toStdString() + " to " + target.toStdString());
  }
}

}  // namespace

CopiedPrograms::CopiedPrograms(QString folder) : _folder(std::move(folder)) {}

QString CopiedPrograms::add(const QString& program, const QString& relative) const {
  const QString target = QDir(_folder).filePath(relative);
  if (!QDir().mkpath(QFileInfo(target).path())) {
    throw std::runtime_error("cannot make the folder of " + target.toStdString());
  }
  CopyFile(program, target);
  for (const auto& [name, path] : LoadedLibraries(program)) {
    const QString copy = QDir(_folder).filePath(name);
    if (!InSystemLibraryFolder(path) && !QFileInfo::exists(copy)) CopyFile(path, copy);
  }
  return target;
}

void CopiedPrograms::prepare(QProcessEnvironment& environment) const {
  environment.insert(QStringLiteral("LD_LIBRARY_PATH"), _folder);
  // "suppressions=<path>" among options separated by ':', ',' or blanks.
  static const QRegularExpression named(QStringLiteral("(^|[:,\\s])suppressions=([^:,\\s]+)"));
  for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const QString name = QLatin1String(variable);
    QString options = environment.value(name);
    const QRegularExpressionMatch found = named.match(options);
    if (!found.hasMatch()) continue;
    const QString copy = QDir(_folder).filePath(name.toLower() + QStringLiteral(".supp"));
    // Copied once: every launch of the folder's programs names the same file.
    if (found.captured(2) != copy && !QFileInfo::exists(copy)) CopyFile(found.captured(2), copy);
    options.replace(found.capturedStart(2), found.capturedLength(2), copy);
    environment.insert(name, options);
  }
}

}  // namespace test_support
