#pragma once

// The single-instance mutex "lumo_mobile": a lock file in the user's instance folder
// (app/instance_folder.h), held from its taking until the process ends. Only a live runner of
// this user holds it: a lock left by a runner that is gone, or one whose holder is any other
// process (a planted or an inherited file), is taken over.
enum class InstanceMutex {
  kCreated,         // this call took it; the instance channel is now served
  kOwnedAlready,    // this process took it before
  kOwnedByAnother,  // another running runner of this user holds it
};

// Takes the lock for this process unless another runner holds it: true when this process holds
// it (or no lock can be had at all, which guards nothing but must not stop the start), false
// when another runner does. Decided on the first call; later calls give the same answer. The
// start asks it first, so that only the instance that goes on running touches the log files.
bool TakeInstanceLock();

// The second single-instance guard, when the main window is created: takes the lock (see
// TakeInstanceLock) and, the first time it is held, serves the instance channel.
InstanceMutex CreateInstanceMutex();
