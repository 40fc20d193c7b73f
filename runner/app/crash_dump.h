#pragma once

// Installs the crash-dump writer for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS). On such a signal, on the thread that got it, it writes the file
// "%Y%m%d%H%M%S.dmp" (the local time) in the application folder, replacing a dump of the same
// second, with the signal and the thread's backtrace, using async-signal-safe calls only; then
// the signal takes its default course and ends the process. Failures to write are not reported.
void InstallCrashDumpWriter();
