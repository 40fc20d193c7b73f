#pragma once

#include <string>
#include <vector>

// Paths under the application folder: the folder named by VEYRA_APP_DIR when it is set and not
// empty, otherwise the folder of the running executable. Paths are UTF-8 and use "/".

// The application folder, ending in "/".
std::string AppFolder();

// The application folder followed by the parts, joined without separators; every "\" of the
// result becomes "/". With `create_folder`, the folder part of the result (everything up to the
// last "/" or "\") is created first when absent; its parent must exist. Failures to create are
// not reported.
std::string MakeAppPath(const std::vector<std::string>& parts, bool create_folder);

// As MakeAppPath, but the folder part is created together with any missing parent folders.
std::string MakeAppPathW(const std::vector<std::string>& parts, bool create_folder);
