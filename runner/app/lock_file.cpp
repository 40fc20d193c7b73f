#include "app/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A record is a few short lines; more is not read.
constexpr qsizetype kMaxRecord = 4096;

// Not blocking: a pipe under the name would otherwise wait for a writer before it can be looked
// at and refused.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

LockFile Refused(const QString& path, const std::string& why) {
  LockFile refused;
  refused.problem = path.toStdString() + " " + why;
  return refused;
}

std::string Reason(int error) {
  if (error == ELOOP) return "is a link";
  if (error == EISDIR) return "is not a regular file";
  return std::string("cannot be opened: ") + std::strerror(error);
}

LockFile Unusable(const QString& path, const std::string& why) {
  LockFile unusable;
  unusable.state = LockFile::State::kNoFolderWrites;
  unusable.problem = path.toStdString() + " " + why;
  return unusable;
}

// Whether this user may make and remove names in the folder of `path`.
bool FolderWritable(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1));
  return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0;
}

QByteArray ReadRecord(int descriptor) {
  QByteArray record(kMaxRecord, '\0');
  const ssize_t read = ::pread(descriptor, record.data(), record.size(), 0);
  record.resize(read > 0 ? read : 0);
  return record;
}

}  // namespace

LockFile TakeLockFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | kOpenFlags, 0600);
  if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
    // A lock file of this user that cannot be written to still locks; without one, a folder
    // this user cannot write to holds nothing this user could change.
    descriptor = ::open(native.constData(), O_RDONLY | kOpenFlags);
    if (descriptor < 0 && errno == ENOENT) {
      return Unusable(path, "does not exist and its folder cannot be written to");
    }
    if (descriptor < 0 && errno == EACCES && !FolderWritable(path)) {
      return Unusable(path, "cannot be opened, and its folder cannot be written to");
    }
  }
  if (descriptor < 0) return Refused(path, Reason(errno));

  // Looked at before anything is locked, read or written.
  struct stat info {};
  const bool known = ::fstat(descriptor, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return Refused(path, "is not a regular file");
  }
  if (info.st_uid != ::geteuid()) {
    ::close(descriptor);
    if (!FolderWritable(path)) {
      return Unusable(path, "belongs to another user, and its folder cannot be written to");
    }
    return Refused(path, "belongs to another user");
  }
  // Its other name may be any file of this user's, which the record would overwrite.
  if (info.st_nlink > 1) {
    ::close(descriptor);
    return Refused(path, "has more than one link");
  }
  LockFile lock;
  lock.device = info.st_dev;
  lock.inode = info.st_ino;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      lock.state = LockFile::State::kHeldByAnother;
      lock.record = ReadRecord(descriptor);
    } else {
      lock.problem = path.toStdString() + " cannot be locked: " + std::strerror(error);
    }
    ::close(descriptor);
    return lock;
  }
  lock.state = LockFile::State::kHeld;
  lock.descriptor = descriptor;
  return lock;
}

void WriteLockRecord(const LockFile& lock, const QByteArray& record) {
  if (lock.state != LockFile::State::kHeld || lock.descriptor < 0) return;
  // Written over the old record before it is cut to length, so a reader never finds it empty.
  if (::pwrite(lock.descriptor, record.constData(), record.size(), 0) == record.size()) {
    [[maybe_unused]] const int cut = ::ftruncate(lock.descriptor, record.size());
  }
}

long RecordedProcessId(const QByteArray& record) {
  bool valid = false;
  const long pid = record.left(record.indexOf('\n')).trimmed().toLong(&valid);
  return valid && pid > 0 ? pid : 0;
}
