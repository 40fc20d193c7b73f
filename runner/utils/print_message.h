#pragma once

// printf-style formatting to the process's standard output, flushed at once; seen only when
// the runner was started from a terminal. Traces of transfers and connection states.
void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
