/*
 * Builds the two download folders from separate roots and sweeps both for leftover parts; another
 * folder is swept only once removeLeftoverParts adds it.
 */
#include "commons/download/download_folders.h"

#include "commons/download/download_parts.h"
#include "commons/executable_folder.h"

namespace download_folders {

QString clipboardFiles() { return executableFolder() + QStringLiteral("downloads/"); }

QString updater() { return programFolder() + QStringLiteral("Solvard/"); }

int removeLeftoverParts() {
  return download_parts::removeLeftovers(clipboardFiles()) +
         download_parts::removeLeftovers(updater());
}

}  // namespace download_folders
