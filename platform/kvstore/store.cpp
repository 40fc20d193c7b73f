#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kvstore {

namespace {

bool isValidName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The whole file into `bytes`; false with errno set when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes) {
  // Not blocking: a pipe in the box's place must not hold the start up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

}  // namespace

Store::Store(std::filesystem::path home, StoreOptions options)
    : _home(std::move(home)), _core(std::make_shared<StoreCore>(std::move(options.rename))) {}

void Store::registerAdapter(std::shared_ptr<const TypeAdapterBase> adapter) {
  _core->registry.add(std::move(adapter));
}

std::filesystem::path Store::boxPath(const std::string& name) const {
  if (!isValidName(name)) throw std::invalid_argument("invalid box name");
  return _home / (name + ".box");
}

Entries Store::readEntries(const std::filesystem::path& path, std::uint8_t typeId) {
  // A save still queued for this file must land before the file is read again.
  _core->queue.flush();
  std::string bytes;
  if (!readWholeFile(path, bytes)) {
    if (errno == ENOENT) return {};
    throw BoxReadError(path, std::strerror(errno));
  }

  Entries entries;
  try {
    entries = decodeBoxFile(bytes, _core->registry);
  } catch (const FormatError& formatError) {
    throw BoxCorruptError(path, formatError.what());
  }
  for (const auto& [key, value] : entries) {
    const Object* object = value.get<Object>();
    if (!object || object->typeId != typeId) {
      throw BoxCorruptError(path, "entry \"" + key + "\" is not of the box's type");
    }
  }
  return entries;
}

}  // namespace kvstore
