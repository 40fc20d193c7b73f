/*
 * Reads a bounded amount of a file and sorts the outcome into present, absent or failed. The path
 * is opened first and then examined through the descriptor, so the type checks and the reads
 * concern the same file even if the path is replaced meanwhile.
 */
#include "fact_file.h"

#include "text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sysinfo {

namespace {

// Closes the descriptor on every return path of the reader. Copying is deleted because two owners
// would close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : _fd(fd) {}
  ~FileDescriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return _fd; }

 private:
  int _fd;
};

}  // namespace

Fact<std::string> ReadFactFile(const std::filesystem::path& file, std::size_t limit) {
  // Non-blocking, so a FIFO planted where a fact file should be cannot stall the caller.
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Fact<std::string>::Absent();
    return Fact<std::string>::Failed(CodeFromErrno(error));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return Fact<std::string>::Failed(CodeFromErrno(errno));
  if (S_ISDIR(status.st_mode)) return Fact<std::string>::Failed(CodeFromErrno(EISDIR));
  // No system call failed here, so there is no errno to convert and the general code is used.
  if (!S_ISREG(status.st_mode)) return Fact<std::string>::Failed(kFail);

  std::string bytes;
  char chunk[4096];
  // Reads on to the end of the file instead of relying on st_size, which is 0 for many procfs
  // files. A longer file is cut and still present: with a limit of 5000, a full first read of 4096
  // bytes leaves 904 to ask for.
  while (bytes.size() < limit) {
    const std::size_t wanted = std::min(sizeof chunk, limit - bytes.size());
    const ssize_t got = ::read(fd.get(), chunk, wanted);
    if (got < 0) {
      // A signal arrived before any byte was read, so trying again loses nothing.
      if (errno == EINTR) continue;
      return Fact<std::string>::Failed(CodeFromErrno(errno));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return Fact<std::string>::Present(std::move(bytes));
}

std::string TrimmedLine(const std::string& text) { return std::string(TrimBlanks(text)); }

}  // namespace sysinfo
