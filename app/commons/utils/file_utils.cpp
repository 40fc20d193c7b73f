/*
 * Hashes files, packs one file into a tar archive and handles small file chores, with errors
 * thrown as std::runtime_error. Both hashing and packing open their source through openRegularFile
 * and read it in pieces of kChunk bytes. For packing, libarchive formats the data and hands
 * finished blocks to writeBlock, which writes them to the descriptor in a Sink and counts them.
 * compressSingleFileToTar wraps writeSingleFileTar with the creation of the target file and its
 * removal on failure.
 */
#include "commons/utils/file_utils.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace file_utils {

namespace {

QString hex(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

// Where libarchive's blocks go: the descriptor, each block whole; counts the bytes written.
struct Sink {
  int fd = -1;
  std::int64_t written = 0;
};

// A single write may take only part of a block, so the loop goes on until nothing is left.
// Returning the full length tells libarchive that the block was consumed; on -1, the error set
// here becomes the text that check throws.
la_ssize_t writeBlock(struct archive* archive, void* opaque, const void* buffer, size_t length) {
  auto* sink = static_cast<Sink*>(opaque);
  const char* bytes = static_cast<const char*>(buffer);
  size_t left = length;
  while (left > 0) {
    const ssize_t written = ::write(sink->fd, bytes, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      archive_set_error(archive, errno, "cannot write the archive");
      return -1;
    }
    bytes += written;
    left -= size_t(written);
  }
  sink->written += std::int64_t(length);
  return la_ssize_t(length);
}

// Any status below ARCHIVE_OK (0) throws, so a warning such as ARCHIVE_WARN (-20) fails the
// archive just as a fatal error does.
void check(struct archive* archive, int status) {
  if (status < ARCHIVE_OK) {
    const char* reason = archive_error_string(archive);
    throw std::runtime_error(std::string("Cannot build the tar archive: ") +
                             (reason != nullptr ? reason : "unknown error"));
  }
}

// Chooses its message from errno, so it must be called straight after the failing call, before
// anything else can change errno.
[[noreturn]] void cannotRead(const QString& path) {
  if (errno == ENOENT) {
    throw std::runtime_error("File does not exist at path: " + path.toStdString());
  }
  throw std::runtime_error("Cannot read the file at path: " + path.toStdString());
}

// Files are read (hashed, or packed into an archive) in pieces of this size.
constexpr std::size_t kChunk = 256 * 1024;

// Opens a file to be read whole. The open does not wait (a named pipe without a writer would
// hold it for ever), and what is open must be a regular file: a pipe or a device may never end.
// -1 (errno says why) when it cannot be opened or is no regular file.
int openRegularFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  // Checks the open descriptor rather than the path, so the file tested is the one that will be
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    // Set after the close, which may change errno itself; cannotRead then reports an unreadable
    // file, not a missing one.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

QString computeMd5(const QString& path) {
  // Only gives a missing file its own message. A directory passes this test and fails in
  // computeStreamedMd5 with "Cannot read the file".
  if (!QFile::exists(path)) {
    throw std::runtime_error("File does not exist at path: " + path.toStdString());
  }
  return computeStreamedMd5(path);
}

QString computeStreamedMd5(const QString& path) {
  const auto cannotHash = [&path] {
    return std::runtime_error("Cannot read the file at path: " + path.toStdString());
  };
  const int fd = openRegularFile(path);
  if (fd < 0) throw cannotHash();
  const auto closeFile = qScopeGuard([fd] { ::close(fd); });
  QCryptographicHash hash(QCryptographicHash::Md5);
  std::vector<char> chunk(kChunk);
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    // A signal interrupted the read before any data came; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw cannotHash();
    if (got == 0) break;
    // Only the `got` bytes just read are hashed, since a short read leaves older bytes in the rest
    // of the chunk.
    hash.addData(QByteArrayView(chunk.data(), got));
  }
  return hex(hash.result());
}

// The caller keeps ownership of `out`, which is not closed here. After an exception it may already
// hold part of an archive.
std::int64_t writeSingleFileTar(const QString& sourcePath, int out, const QString& entryPath) {
  const int in = openRegularFile(sourcePath);
  if (in < 0) cannotRead(sourcePath);
  const auto closeSource = qScopeGuard([in] { ::close(in); });
  struct stat status {};
  // The size taken here goes into the tar header before any content is read, and the copy loop
  // below is bound to it.
  if (::fstat(in, &status) != 0) cannotRead(sourcePath);
  ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

  // Declared before the archive so that it is destroyed after it: archive_write_free may still
  // flush blocks through writeBlock when an exception leaves this function.
  Sink sink{.fd = out};
  std::unique_ptr<struct archive, decltype(&archive_write_free)> archive(archive_write_new(),
                                                                         &archive_write_free);
  std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                             &archive_entry_free);
  if (!archive || !entry) throw std::bad_alloc();
  // The format and filter have to be chosen before the archive is opened for writing.
  check(archive.get(), archive_write_set_format_pax_restricted(archive.get()));
  check(archive.get(), archive_write_add_filter_none(archive.get()));
  check(archive.get(),
        archive_write_open2(archive.get(), &sink, nullptr, &writeBlock, nullptr, nullptr));

  const std::string name = entryPath.toStdString();
  archive_entry_set_pathname_utf8(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), status.st_size);
  archive_entry_set_mtime(entry.get(), QDateTime::currentSecsSinceEpoch(), 0);
  check(archive.get(), archive_write_header(archive.get(), entry.get()));

  // Exactly the size the header announced: a file that shrinks meanwhile fails, one that grows
  // is cut at that size.
  std::vector<char> chunk(kChunk);
  std::int64_t left = status.st_size;
  while (left > 0) {
    // Never asks for more than the header still allows: a file of 600 KiB is read in pieces of at
    // most 256, 256 and 88 KiB.
    const ssize_t got = ::read(in, chunk.data(), size_t(std::min<std::int64_t>(left, kChunk)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) cannotRead(sourcePath);
    if (got == 0) {
      throw std::runtime_error("The file at path " + sourcePath.toStdString() +
                               " became shorter while it was packed");
    }
    if (archive_write_data(archive.get(), chunk.data(), size_t(got)) != got) {
      // The data was not taken whole; passing ARCHIVE_FATAL makes check throw with libarchive's
      // own reason.
      check(archive.get(), ARCHIVE_FATAL);
    }
    left -= got;
  }
  // Closed explicitly, because this writes the end of the archive: a failure there must be
  // reported, and `sink.written` is complete only afterwards.
  check(archive.get(), archive_write_close(archive.get()));
  return sink.written;
}

std::int64_t compressSingleFileToTar(const QString& sourcePath, const QString& tarPath,
                                     const QString& entryPath) {
  // Kept in a variable because the failure paths unlink the same encoded name that was opened.
  const QByteArray target = QFile::encodeName(tarPath);
  const int out =
      ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    throw std::runtime_error("Cannot write the tar archive at path: " + tarPath.toStdString());
  }
  std::int64_t size = 0;
  try {
    ::fchmod(out, 0600);  // whatever the umask left
    size = writeSingleFileTar(sourcePath, out, entryPath);
  } catch (...) {
    ::close(out);
    ::unlink(target.constData());
    // The half-written file is gone by now; the caller gets the original error.
    throw;
  }
  // Closing can report a write error that was delayed until now, so the archive counts as written
  // only after it succeeds.
  if (::close(out) != 0) {
    ::unlink(target.constData());
    throw std::runtime_error("Cannot write the tar archive at path: " + tarPath.toStdString());
  }
  return size;
}

void deleteFile(const QString& path) { QFile::remove(path); }

QString fileExtension(const QString& fileName) {
  // "Photo.JPG" gives ".jpg", "a.tar.gz" gives ".gz", "README" gives ".readme" and "name." gives
  // ".".
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return QLatin1Char('.') + (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

}  // namespace file_utils
