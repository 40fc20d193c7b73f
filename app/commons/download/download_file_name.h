#pragma once

#include <QString>
#include <optional>

// The file name under which a download address is saved: the address without its query
// ("?…") and fragment ("#…"), from its last "/" on (the whole of it when it has none). None
// when that is empty, "." or "..", or holds a path separator or a control character: such a
// name could leave its folder or name no file.
std::optional<QString> downloadFileName(const QString& url);

// True when `name` is the name of a file that the program ships or reads, which a download must
// never replace: the updater "Solvard" and its "launcher.ini", the executables, every library
// ("*.so", "*.so.<n>"), "config.ini", "obs.ini", the settings box "cache.box" and the device
// database "cache.dll" with their side files. Letter case is ignored: the names stay refused on
// a file system that ignores it.
bool isProgramFileName(const QString& name);
