/*
 * Reads a regular file through one descriptor, held from open() to destruction, and compares its
 * present size and modification time with those recorded at opening.
 */
#include "local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace obs {

namespace {
int64_t mtimeOf(const struct stat& info) {
  // Whole nanoseconds: 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
}  // namespace

LocalFile::~LocalFile() {
  if (_fd >= 0) close(_fd);
}

bool LocalFile::open(const std::string& path, std::string& error) {
  _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (_fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  // On this failure the descriptor stays in _fd for the destructor to close.
  if (fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return false;
  }
  _size = static_cast<uint64_t>(info.st_size);
  _mtimeNs = mtimeOf(info);
  return true;
}

bool LocalFile::unchanged() const {
  struct stat info {};
  return fstat(_fd, &info) == 0 && static_cast<uint64_t>(info.st_size) == _size &&
         mtimeOf(info) == _mtimeNs;
}

bool LocalFile::readAt(void* buffer, size_t size, uint64_t offset) const {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // pread leaves the descriptor's file position alone, so threads can share it; a short read
    // loops for the rest.
    const ssize_t n = pread(_fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of file sets no errno, so a stale value is cleared to tell it from a read error.
      if (n == 0) errno = 0;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace obs
