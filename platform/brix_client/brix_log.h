#pragma once

#include <string_view>

namespace brix {

// The library's process-wide log; lines are dropped while it is not started.
bool startLog();
void stopLog();
void logLine(std::string_view text);

}  // namespace brix
