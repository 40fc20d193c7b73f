#include "key_file.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace protect {

namespace {

// Reads or writes (`transfer` is ::read or ::write) exactly `size` bytes.
template <class Transfer, class Bytes>
bool transferExactly(Transfer transfer, int fd, Bytes* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = transfer(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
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
  // A name of its own for every attempt: threads of one process race here too.
  std::string temporary = (folder / (std::string(kKeyFileName) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return;
  const bool ok = transferExactly(::write, fd, key.data(), key.size()) && ::fsync(fd) == 0;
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

Key::~Key() { OPENSSL_cleanse(_bytes.data(), _bytes.size()); }

std::optional<Key> loadKey(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kKeyFileName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Key key;
  struct stat info {};
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  info.st_size == static_cast<off_t>(key.size()) &&
                  transferExactly(::read, fd, key.data(), key.size());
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
