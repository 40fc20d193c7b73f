#pragma once

#include <string>

// The single-instance mutex "lumo_mobile": the lock file "lumo_mobile.lock" in the user's
// instance folder (app/instance_folder.h), locked with flock from its taking until the process
// ends. The lock alone says whether a runner of this user is running: a locked file is never
// removed or taken over, whoever holds it, and a file nobody holds (left by a runner that is
// gone) is simply locked again. The file names its holder's process id, for people and scripts.
enum class InstanceMutex {
  kCreated,         // this call took it; the instance channel is now served
  kOwnedAlready,    // this process took it before
  kOwnedByAnother,  // another process of this user holds it
  kUnavailable,     // no lock can be had (see InstanceLockProblem)
};

enum class InstanceLock {
  kHeld,           // by this process
  kHeldByAnother,  // by another process
  kUnavailable,    // no instance folder, or the lock file cannot be opened or locked
};

// Takes the lock for this process unless another process holds it. Decided on the first call;
// later calls give the same answer. The start asks it first, so that only the instance that
// goes on running touches the log files, and so that a start that cannot be guarded is refused.
InstanceLock TakeInstanceLock();

// Why the lock is unavailable, for the log; empty when it is not.
std::string InstanceLockProblem();

// The second single-instance guard, when the main window is created: takes the lock (see
// TakeInstanceLock) and, the first time it is held, serves the instance channel.
InstanceMutex CreateInstanceMutex();
