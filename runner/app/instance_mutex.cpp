#include "app/instance_mutex.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "app/instance_channel.h"

InstanceMutex CreateInstanceMutex() {
  // Released when the process ends normally; after a crash or an immediate exit the file stays
  // and counts as stale, since its process is gone.
  static QLockFile lock(InstanceLockPath());
  static bool created = false;
  if (created) return InstanceMutex::kOwnedAlready;
  QDir().mkpath(QFileInfo(InstanceLockPath()).absolutePath());
  // Never stale by age: the running instance keeps it for as long as it runs.
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
    return InstanceMutex::kOwnedByAnother;
  }
  // A lock file that cannot be written at all guards nothing, but must not stop the start.
  created = true;
  StartInstanceServer();
  return InstanceMutex::kCreated;
}
