#include "app/instance_mutex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <optional>

#include "app/instance_channel.h"

namespace {

constexpr char kRunnerName[] = "lumo_mobile";

// Whether `pid` is a live runner of this user, by its command name in /proc.
bool IsLiveRunner(qint64 pid) {
  if (pid <= 0) return false;
  const QByteArray folder = "/proc/" + QByteArray::number(pid);
  struct stat info {};
  if (::stat(folder.constData(), &info) != 0 || info.st_uid != ::geteuid()) return false;
  QFile command(QString::fromLatin1(folder + "/comm"));
  return command.open(QIODevice::ReadOnly) && command.readAll().trimmed() == kRunnerName;
}

bool Take(QLockFile& lock) {
  // Never stale by age: the running instance keeps it for as long as it runs.
  lock.setStaleLockTime(0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lock.tryLock(0)) return true;
    // A lock file that cannot be written at all guards nothing, but must not stop the start.
    if (lock.error() != QLockFile::LockFailedError) return true;
    qint64 pid = 0;
    QString host;
    QString application;
    const bool named = lock.getLockInfo(&pid, &host, &application);
    if (named && IsLiveRunner(pid)) return false;
    // Stale, or held by a process that is no runner: taken over. Qt removes a file nobody
    // holds; one still held by such a process is removed all the same (its holder keeps a lock
    // on a file that is gone). A file that names nobody yet may be a runner's lock being
    // written this moment: that one is left to Qt's check.
    if (!lock.removeStaleLockFile() && named) QFile::remove(lock.fileName());
  }
  return false;
}

}  // namespace

bool TakeInstanceLock() {
  static std::optional<bool> taken;
  if (taken) return *taken;
  const QString path = InstanceLockPath();
  if (path.isEmpty()) return *(taken = true);
  // Released when the process ends normally; after a crash or an immediate exit the file stays
  // and counts as stale, since its process is gone.
  static QLockFile lock(path);
  taken = Take(lock);
  return *taken;
}

InstanceMutex CreateInstanceMutex() {
  static bool created = false;
  if (created) return InstanceMutex::kOwnedAlready;
  if (!TakeInstanceLock()) return InstanceMutex::kOwnedByAnother;
  created = true;
  StartInstanceServer();
  return InstanceMutex::kCreated;
}
