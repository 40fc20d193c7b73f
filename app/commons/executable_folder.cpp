#include "commons/executable_folder.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withSlash(QString folder) {
  folder = QDir::cleanPath(folder);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// The running executable's folder, empty when /proc is not there to say.
QString runningExecutableFolder() {
  // /proc/self/exe is right even before a QCoreApplication exists.
  const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return executable.isEmpty() ? QString() : QFileInfo(executable).absolutePath();
}

}  // namespace

QString programFolder() {
  const QString folder = runningExecutableFolder();
  // Never the current folder: with no known executable, a folder under which nothing can exist,
  // so that nothing is found beside the program.
  return folder.isEmpty() ? QStringLiteral("/dev/null/") : withSlash(folder);
}

QString executableFolder() {
  QString folder = qEnvironmentVariable("VEYRA_APP_DIR");
  if (folder.isEmpty()) folder = runningExecutableFolder();
  return withSlash(folder.isEmpty() ? QDir::currentPath() : folder);
}
