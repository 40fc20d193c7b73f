#pragma once

#include <QString>

// The folders that downloads write into. Each ends with "/".
namespace download_folders {

// "downloads" in the application folder: the files of the phones' clipboards, the user's own.
QString clipboardFiles();

// "Solvard" beside the program: the updater's own folder, where it finds the package that it
// installs and where it writes "launcher.ini". Whatever the application folder is, the updater
// is started from here and reads here.
QString updater();

// Removes the part files that downloads killed before their end left in these folders (see
// download_parts). Returns how many were removed. Never fails.
int removeLeftoverParts();

}  // namespace download_folders
