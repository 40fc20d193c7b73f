#include "commons/download/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <algorithm>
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

// Whether a call failed because the file system cannot make that kind of call at all, as it
// says in one of these ways, rather than because of this one.
bool notSupportedHere(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// Renames `from` to `to` unless a file of that name exists: false then, with errno EEXIST.
bool renameUnlessTaken(const QByteArray& from, const QByteArray& to) {
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (!notSupportedHere(errno)) return false;
  // A file system without that kind of rename: a second name, made only where none is, then
  // the first one removed.
  if (::link(from.constData(), to.constData()) == 0) {
    ::unlink(from.constData());
    return true;
  }
  if (!notSupportedHere(errno)) return false;
  // Nor with links (FAT and exFAT, some network and FUSE file systems): a plain rename once the
  // name is seen free. A file put under the name between that look and the rename, a few system
  // calls later, is replaced: only another program writing that very name in that moment loses.
  struct stat info {};
  if (::lstat(to.constData(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return ::rename(from.constData(), to.constData()) == 0;
}

// "<name> (<n>).<extension>" beside `target`, its name cut to the longest a file system takes.
QString besideName(const QString& target, int n) {
  const QFileInfo info(target);
  const QString name = info.fileName();
  // A leading dot begins a hidden file's name, not its extension.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const bool extension = dot > 0;
  QString base = extension ? name.left(dot) : name;
  const QString tail = QStringLiteral(" (%1)").arg(n) + (extension ? name.mid(dot) : QString());
  // Cut a whole character at a time: half of one would be written as U+FFFD.
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, base);
  characters.toEnd();
  while (!base.isEmpty() && QFile::encodeName(base + tail).size() > NAME_MAX) {
    base.truncate(std::max<qsizetype>(characters.toPreviousBoundary(), 0));
  }
  return info.dir().filePath(base + tail);
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileState FileState::of(const QString& path) {
  struct stat info {};
  FileState state;
  if (::lstat(native(path).constData(), &info) != 0) return state;
  state.exists = true;
  state.folder = S_ISDIR(info.st_mode);
  state.device = info.st_dev;
  state.inode = info.st_ino;
  state.size = info.st_size;
  state.modified = info.st_mtim;
  state.changed = info.st_ctim;
  return state;
}

bool FileState::operator==(const FileState& other) const {
  if (exists != other.exists) return false;
  return !exists || (device == other.device && inode == other.inode && size == other.size &&
                     sameTime(modified, other.modified) && sameTime(changed, other.changed));
}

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

QString ReplacingFile::commitUnlessChanged(const FileState& before) {
  if (_fd < 0) return {};
  QString saved;
  if (!_failed && ::fsync(_fd) == 0) {
    const QByteArray part = native(_partPath);
    const FileState now = FileState::of(_target);
    bool beside = false;
    if (!now.exists) {
      // One put there from now on stays.
      if (renameUnlessTaken(part, native(_target))) {
        saved = _target;
      } else {
        beside = errno == EEXIST;
      }
    } else if (now == before && !now.folder) {
      // Still the file it was: replaced, as the download was asked to. A change made between
      // that look and the rename, a few system calls later, is replaced all the same.
      if (::rename(part.constData(), native(_target).constData()) == 0) saved = _target;
    } else {  // changed, or a folder, which a file cannot replace
      beside = true;
    }
    for (int n = 1; beside && n < 1000; ++n) {
      const QString name = besideName(_target, n);
      if (renameUnlessTaken(part, native(name))) {
        saved = name;
        beside = false;
      } else if (errno != EEXIST) {
        beside = false;
      }
    }
  }
  if (saved.isEmpty()) ::unlink(native(_partPath).constData());
  ::close(_fd);
  _fd = -1;
  _partPath.clear();
  if (!saved.isEmpty()) syncFolder(QFileInfo(_target).absolutePath());
  return saved;
}

void ReplacingFile::discard() {
  if (_fd < 0) return;
  ::unlink(native(_partPath).constData());
  ::close(_fd);
  _fd = -1;
  _partPath.clear();
}
