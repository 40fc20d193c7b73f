#include "commons/download/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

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
  _fd = ::open(native(partPath()).constData(),
               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  return _fd >= 0;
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
  bool ok = !_failed && ::fsync(_fd) == 0;
  ok = ::close(_fd) == 0 && ok;
  _fd = -1;
  // rename(2) replaces the target in one step: there is no moment without a file under its name.
  ok = ok && ::rename(native(partPath()).constData(), native(_target).constData()) == 0;
  if (!ok) {
    ::unlink(native(partPath()).constData());
    return false;
  }
  syncFolder(QFileInfo(_target).absolutePath());
  return true;
}

void ReplacingFile::discard() {
  if (_fd < 0) return;
  ::close(_fd);
  _fd = -1;
  ::unlink(native(partPath()).constData());
}
