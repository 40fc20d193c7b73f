#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <string>

// A lock file held with flock for as long as the process runs. It is opened without following a
// link in its place, made when missing (mode 0600), and taken only when it is a regular file of
// this user with no other name: a link, a folder, a pipe or a device under its name, a file of
// another user, or a second name (a hard link) of a file that may be anything of this user's, is
// refused before anything is locked or written, as someone else may have put it there. In a
// folder this user cannot write to, a lock file this user cannot open or that belongs to another
// user (left by a start with other rights) is left alone, as a missing one that cannot be made
// is: refusing it would refuse every start of this user there. A lock nobody holds is taken
// whatever it says (a process that held it is gone); a held one is never taken over.
struct LockFile {
  enum class State {
    kHeld,            // by this process, until it ends
    kHeldByAnother,   // by another process; `record` is what its holder wrote
    kNoFolderWrites,  // there is no lock file this user can use, and its folder cannot be
                      // written to by this user; `problem` says which
    kRefused,         // see `problem`
  };
  State state = State::kRefused;
  std::string problem;
  QByteArray record;    // the holder's record, when another process holds the lock
  int descriptor = -1;  // while held; the programs the process starts do not inherit it
  dev_t device = 0;     // the file's identity, when it was opened
  ino_t inode = 0;
};

// Takes the lock file at `path` (see LockFile).
LockFile TakeLockFile(const QString& path);

// Replaces the record of a held lock file (nothing when it was opened read-only or is not held):
// what people, scripts and later starts learn about the holder.
void WriteLockRecord(const LockFile& lock, const QByteArray& record);

// The first line of a record, as a process id; 0 when it holds none.
long RecordedProcessId(const QByteArray& record);
