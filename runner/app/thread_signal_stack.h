#pragma once

// Every thread of the runner's process gets an alternate signal stack of its own, so that the
// crash-dump writer can still run on a thread whose stack overflowed (a signal handler has no
// stack to run on there otherwise). Threads are started through pthread_create by everything in
// the process (Qt, the engine, the vendor libraries, std::thread), so the runner's executable
// provides pthread_create itself: once enabled, it passes the call on to the C library with a
// start routine that first installs the stack, which is freed when the thread ends.
void EnableThreadSignalStacks();

// Gives the calling thread an alternate signal stack unless it has one.
void EnsureThreadSignalStack();
