#pragma once

#include <QString>
#include <string>
#include <vector>

// The single-instance mutex "lumo_mobile": two lock files, each held with flock (app/lock_file.h)
// from their taking until the process ends.
// - "lumo_mobile.lock" in the application folder guards the user's files there: two clients on
//   one application folder never run at once, whatever their environment says about runtime or
//   cache folders. Taken first; a start that finds it held hands over to its holder.
// - "lumo_mobile.lock" in the user's instance folder (app/instance_folder.h), beside the
//   instance channel, makes the client run once per user. Without an instance folder the client
//   still runs, guarded by the first lock alone, and serves no channel. A client that runs
//   without the first lock (a lock file of another user in a folder this user cannot write to)
//   keeps this one in a folder found from its uid alone (UseFolderOfTheUid), which every
//   start of the user finds whatever its environment; a start that can have neither is refused.
// Only the locks say whether a client runs: a held one is never removed or taken over, whoever
// holds it, and one nobody holds (left by a client that is gone) is simply locked again. The
// holder writes its process id on the first line of both, and in the application folder's the
// full name of the channel it serves on the second, so that a start from another environment
// can reach it.
enum class InstanceMutex {
  kCreated,         // this call took it; the instance channel is now served when there is one
  kOwnedAlready,    // this process took it before
  kOwnedByAnother,  // another client holds it
  kUnavailable,     // it cannot be had (see InstanceLockProblem)
};

enum class InstanceLock {
  kHeld,           // by this process
  kHeldByAnother,  // by another client, of this application folder or of this user
  kUnavailable,    // the application folder's lock file is refused or cannot be locked, or
                   // is left alone and the instance lock cannot be had either
};

// Takes the locks for this process unless another client holds one. Decided on the first call;
// later calls give the same answer. The start asks it first, so that only the client that goes
// on running touches the log files, and so that a start that cannot be guarded is refused.
InstanceLock TakeInstanceLock();

// Why the lock is unavailable, for the log; empty when it is not.
std::string InstanceLockProblem();

// What stands in the way of an unavailable lock, for the user: the lock file or the folders it
// could not be had in, each with why. Empty when it is not unavailable.
std::string InstanceLockRefusal();

// Why a client holding the lock serves no instance channel, for the log; empty when it serves
// one, or does not hold the lock.
std::string InstanceChannelProblem();

// What the log of the client that holds the lock notes of its application folder: that it runs
// without the folder's lock file (one it cannot use in a folder it cannot write to), or that
// others can change the files there (the folder is another user's, or others may write to it).
// Empty when there is nothing to note, or the lock is not held.
std::vector<std::string> InstanceLockNotes();

// The channel through which this start reaches the running client: the one its application
// folder's lock names when another client holds that lock (only when it lies in a folder of this
// user's own), else the one in this user's instance folder. Empty when there is none to reach.
QString RunningInstanceChannel();

// The client that holds the lock another process holds, for the log: which lock and its
// process id, as far as its record tells.
std::string RunningInstanceDescription();

// The second single-instance guard, when the main window is created: takes the lock (see
// TakeInstanceLock) and, the first time it is held, serves the instance channel.
InstanceMutex CreateInstanceMutex();
