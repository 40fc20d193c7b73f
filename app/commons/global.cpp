#include "commons/global.h"

#include <INIReader.h>

#include <QFile>
#include <optional>

#include "commons/download/download_folders.h"
#include "commons/executable_folder.h"
#include "commons/network/http/api_base.h"

namespace {

// Reads an INI file; none when it does not exist.
std::optional<INIReader> readIni(const QString& path) {
  if (!QFile::exists(path)) return std::nullopt;
  return INIReader(QFile::encodeName(path).toStdString());
}

QString value(const INIReader& ini, const char* section, const char* key, const char* fallback) {
  return QString::fromStdString(ini.Get(section, key, fallback));
}

}  // namespace

QString Global::readChannel() {
  const auto ini = readIni(executableFolder() + QStringLiteral("config.ini"));
  if (!ini) return channel;
  // Checked before anything is taken from the file: a refused address ends the start-up.
  const QString configuredApiBase = value(*ini, "Common", "apiBase", "");
  api_base::require(configuredApiBase);
  channel = value(*ini, "Common", "channel", "pc");
  platform = value(*ini, "Common", "platform", "windows");
  apiBase = configuredApiBase;
  customerServiceUrl = value(*ini, "Common", "customerServiceUrl", "");
  mobileWebUrl = value(*ini, "Common", "mobileWebUrl", "");
  fileHost = value(*ini, "Common", "fileHost", "");
  return channel;
}

int Global::readLauncher() {
  // Where the updater writes it: in its own folder beside the program, whatever the
  // application folder is.
  const auto ini = readIni(download_folders::updater() + QStringLiteral("launcher.ini"));
  if (ini) {
    // Anything but a plain decimal integer counts as build 0.
    bool ok = false;
    const int number = value(*ini, "system", "versionIterateNo", "0").trimmed().toInt(&ok, 10);
    versionIterateNo = ok ? number : 0;
  }
  return versionIterateNo;
}
