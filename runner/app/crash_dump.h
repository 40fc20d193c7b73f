#pragma once

// Installs the crash-dump writer for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS). On such a signal, on the thread that got it, it writes the file
// "%Y%m%d%H%M%S.dmp" (the local time of the crash, see crash_clock.h) in the application folder,
// replacing a dump of the same second, with the signal and the thread's backtrace, using
// async-signal-safe calls only; then the signal takes its default course and ends the process.
// Failures to write are not reported. Every thread started afterwards gets an alternate signal
// stack (thread_signal_stack.h), so a stack overflow on any thread still writes its report.
void InstallCrashDumpWriter();
