#pragma once

#include <string>
#include <vector>

// The arguments handed to the UI application: the command line without the program name, each
// converted from the locale's encoding to UTF-8. Taken before Qt removes its own options.
std::vector<std::string> CommandLineArgsUtf8(int argc, char** argv);
