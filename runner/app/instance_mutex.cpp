#include "app/instance_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "app/instance_channel.h"
#include "app/instance_folder.h"

namespace {

struct Outcome {
  InstanceLock lock = InstanceLock::kUnavailable;
  std::string problem;
};

Outcome Unavailable(const QString& path, const char* step, int error) {
  return {InstanceLock::kUnavailable,
          path.toStdString() + " cannot be " + step + ": " + std::strerror(error)};
}

Outcome Take() {
  const QString path = InstanceLockPath();
  if (path.isEmpty()) {
    return {InstanceLock::kUnavailable,
            "no folder for it: " + InstanceFolderProblem().toStdString()};
  }
  const QByteArray native = QFile::encodeName(path);
  // Kept open, and so locked, until the process ends; the programs it starts do not inherit it.
  const int file = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0) return Unavailable(path, "opened", errno);
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(file);
    if (error == EWOULDBLOCK) return {InstanceLock::kHeldByAnother, {}};
    return Unavailable(path, "locked", error);
  }
  const QByteArray holder = QByteArray::number(::getpid()) + '\n';
  if (::ftruncate(file, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::write(file, holder.constData(), holder.size());
  }
  return {InstanceLock::kHeld, {}};
}

const Outcome& Decided() {
  static const Outcome outcome = Take();
  return outcome;
}

}  // namespace

InstanceLock TakeInstanceLock() { return Decided().lock; }

std::string InstanceLockProblem() { return Decided().problem; }

InstanceMutex CreateInstanceMutex() {
  static bool created = false;
  if (created) return InstanceMutex::kOwnedAlready;
  switch (TakeInstanceLock()) {
    case InstanceLock::kHeldByAnother:
      return InstanceMutex::kOwnedByAnother;
    case InstanceLock::kUnavailable:
      return InstanceMutex::kUnavailable;
    case InstanceLock::kHeld:
      break;
  }
  created = true;
  StartInstanceServer();
  return InstanceMutex::kCreated;
}
