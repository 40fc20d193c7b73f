#pragma once

#include <string_view>

// Whether a debugger (any tracer) is attached to this process now.
bool IsDebuggerAttached();

// The tracer's process id in the text of /proc/<pid>/status ("TracerPid:" line); 0 when there
// is none or the line is missing or malformed.
long TracerPidFromStatus(std::string_view status);
