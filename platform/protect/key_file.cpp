#include "key_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace protect {

namespace {

bool readExactly(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool writeExactly(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool ensureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

// Writes a fresh key to a private temporary file and links it into place, so the key file
// appears whole or not at all, and a key made at the same moment by another process wins.
void createKey(const std::filesystem::path& folder) {
  Key key;
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return;
  const std::filesystem::path target = folder / kKeyFileName;
  const std::filesystem::path temporary =
      folder / (std::string(kKeyFileName) + "." + std::to_string(::getpid()) + ".tmp");
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool ok = writeExactly(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (ok) ::link(temporary.c_str(), target.c_str());  // EEXIST: another key is already there
  ::unlink(temporary.c_str());
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::optional<Key> loadKey(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kKeyFileName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Key key;
  struct stat info {};
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  info.st_size == static_cast<off_t>(key.size()) &&
                  readExactly(fd, key.data(), key.size());
  ::close(fd);
  if (!ok) return std::nullopt;
  return key;
}

std::optional<Key> loadOrCreateKey(const std::filesystem::path& folder) {
  if (auto key = loadKey(folder)) return key;
  if (!ensureFolder(folder)) return std::nullopt;
  createKey(folder);
  return loadKey(folder);
}

}  // namespace protect
