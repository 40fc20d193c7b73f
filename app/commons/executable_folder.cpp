#include "commons/executable_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString executableFolder() {
  QString folder = qEnvironmentVariable("VEYRA_APP_DIR");
  if (folder.isEmpty()) {
    // /proc/self/exe is right even before a QCoreApplication exists.
    folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    folder = folder.isEmpty() ? QDir::currentPath() : QFileInfo(folder).absolutePath();
  }
  folder = QDir::cleanPath(folder);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}
