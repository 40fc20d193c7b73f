#pragma once

#include <string>
#include <vector>

// Paths under the application folder: the folder named by VEYRA_APP_DIR when it is set and not
// empty, otherwise the folder of the running executable. The application folder holds the
// user's files (config, logs, caches, downloads, screenshots, dumps); what ships with the
// program lies beside the executable (ProgramFolder). Paths are UTF-8 and use "/".

// The application folder, ending in "/".
std::string AppFolder();

// The folder of the running executable, ending in "/", whatever VEYRA_APP_DIR says: where the
// files shipped with the program (the button skins, the engine's data) are found.
std::string ProgramFolder();

// The program folder followed by the parts, joined without separators; every "\" of the result
// becomes "/". Nothing is created: shipped files are only read.
std::string MakeProgramPath(const std::vector<std::string>& parts);

// The application folder followed by the parts, joined without separators; every "\" of the
// result becomes "/". With `create_folder`, the folder part of the result (everything up to the
// last "/" or "\") is created first when absent; its parent must exist. Failures to create are
// not reported.
std::string MakeAppPath(const std::vector<std::string>& parts, bool create_folder);

// As MakeAppPath, but the folder part is created together with any missing parent folders.
std::string MakeAppPathW(const std::vector<std::string>& parts, bool create_folder);
