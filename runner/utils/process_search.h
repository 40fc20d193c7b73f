#pragma once

#include <optional>
#include <string>
#include <vector>

// Finding the window of another running process. Another runner's main window is reachable only
// through the instance channel of this user's runner (app/instance_channel.h), so a process's
// window is found when that process serves the channel.

// The main window of a running runner, as another process sees it.
struct ProcessWindow {
  long pid = 0;
};

// The ids of the running processes whose executable's file name equals `name`, compared without
// regard to case, in ascending order; empty when the process list cannot be read.
std::vector<long> ProcessIdsByName(const std::string& name);

// The window of the process: its first visible top-level window without owner; none when the
// process has no such window or serves no instance channel.
std::optional<ProcessWindow> FindWindowOfProcess(long pid);

// The window of a running process named `name` (see ProcessIdsByName); none when there is no
// such process or none of them has a window.
std::optional<ProcessWindow> FindProcessWindow(const std::string& name);

// Shows the window in its current size and position; a minimised window stays minimised.
bool ShowProcessWindow(const ProcessWindow& window);
