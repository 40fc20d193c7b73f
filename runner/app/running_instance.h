#pragma once

// The first single-instance guard. Without a debugger: the window of a running "lumo_mobile"
// process. With one: only when two or more such processes run, the window of the one listed
// last. A window found is shown in its current size and position; the result tells whether one
// was found, in which case this process is to end.
bool ShowRunningInstanceWindow(bool debugger_attached);
