/*
 * Sends a non-empty path to the opener installed by SetFolderOpener, or, with none installed, to
 * Qt's desktop services as a local file URL.
 */
#include "utils/open_folder.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace {

FolderOpener& Opener() {
  static FolderOpener opener;
  return opener;
}

}  // namespace

bool OpenFolderAndSelect(const std::string& path) {
  if (path.empty()) return false;
  if (Opener()) return Opener()(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void SetFolderOpener(FolderOpener opener) { Opener() = std::move(opener); }
