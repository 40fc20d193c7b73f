#pragma once

// Sets up the runner's log: the folder "logs/" in the application folder is created, every
// "*.log" file in it deleted (the first one that cannot be deleted ends the clean-up), and the
// rotating file logger "Varno" on "lumo-running.log" there (5 MiB a file, 3 files, no rotation
// when opened) becomes the default logger. With a debugger attached every line from the debug
// level up is written and flushed at once, and a welcome line comes first; without one, lines
// from the info level up are written and a warning or worse flushes. When the file cannot be
// opened, "Varno" writes to standard error instead and says so there.
void initLog();

// The log of a start that does not hold the single-instance lock (it hands over to the running
// instance, or is refused): "Varno" on standard error with the same level and flush policy, and
// the log folder left as it is.
void initLogWithoutFiles();
