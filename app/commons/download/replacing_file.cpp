#include "commons/download/replacing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "commons/download/download_parts.h"

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Makes a rename in the folder durable.
void syncFolder(const QString& folder) {
  const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(QString target) : _target(std::move(target)) {}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open() {
  discard();
  _failed = false;
  const QFileInfo target(_target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString path = target.dir().filePath(download_parts::newName(target.fileName()));
    const int fd = ::open(native(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A start sweeping leftovers may have removed the part between its creation and its lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        download_parts::namesOpenFile(AT_FDCWD, native(path).constData(), fd)) {
      _fd = fd;
      _partPath = path;
      return true;
    }
    ::close(fd);  // a sweep took it: it goes, and another name is tried
  }
  return false;
}

bool ReplacingFile::write(const QByteArray& bytes) {
  if (_fd < 0 || _failed) return false;
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(_fd, data, static_cast<std::size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      _failed = true;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

bool ReplacingFile::commit() {
  if (_fd < 0) return false;
  // The part stays open, and so locked, until it is renamed: a sweep never takes a whole one.
  // rename(2) replaces the target in one step: there is no moment without a file under its name.
  const bool ok = !_failed && ::fsync(_fd) == 0 &&
                  ::rename(native(_partPath).constData(), native(_target).constData()) == 0;
  if (!ok) ::unlink(native(_partPath).constData());
  ::close(_fd);
  _fd = -1;
  _partPath.clear();
  if (ok) syncFolder(QFileInfo(_target).absolutePath());
  return ok;
}

void ReplacingFile::discard() {
  if (_fd < 0) return;
  ::unlink(native(_partPath).constData());
  ::close(_fd);
  _fd = -1;
  _partPath.clear();
}
