#pragma once

#include <functional>
#include <string>

// Shows a folder (or a file in its folder) in the desktop's file manager. True when the request
// was handed to the desktop. Main thread.
bool OpenFolderAndSelect(const std::string& path);

// How OpenFolderAndSelect reaches the desktop; tests put a recorder in its place. None brings
// the desktop's own back.
using FolderOpener = std::function<bool(const std::string& path)>;
void SetFolderOpener(FolderOpener opener);
