/*
 * Mounts a size-limited tmpfs and drives its free space down through one filler file, with statvfs
 * readings deciding how much to write.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace fault_test {

SmallDisk::SmallDisk(std::uint64_t bytes, const QString& at) : _path(at) {
  if (_path.isEmpty()) {
    _path = _dir.path();
  } else {
    // Stays false for a folder that already existed, so the destructor leaves that one in place.
    _madeFolder = !QDir(_path).exists() && QDir().mkpath(_path);
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  const QByteArray target = QFile::encodeName(_path);
  if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    _mounted = true;
  } else {
    _why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
  }
}

SmallDisk::~SmallDisk() {
  // Detaching comes first, since rmdir fails on a mount point; MNT_DETACH works even while files
  // there are open.
  if (_mounted) ::umount2(QFile::encodeName(_path).constData(), MNT_DETACH);
  if (_madeFolder) QDir().rmdir(_path);
}

std::uint64_t SmallDisk::freeBytes() const {
  struct statvfs stats {};
  // A failed reading counts as 0, which also ends the loop in fill().
  if (::statvfs(QFile::encodeName(_path).constData(), &stats) != 0) return 0;
  return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

void SmallDisk::fill(std::uint64_t bytesLeft) {
  const QByteArray path = QFile::encodeName(_path + QStringLiteral("/filler"));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'f');
  while (freeBytes() > bytesLeft) {
    const std::uint64_t over = freeBytes() - bytesLeft;
    // With 4096-byte pages, 16384 free and 10000 to leave, it writes 4096, then 2288, ending at
    // 8192 free.
    const std::size_t size = over < block.size() ? static_cast<std::size_t>(over) : block.size();
    if (::write(fd, block.data(), size) <= 0) break;
  }
  ::close(fd);
}

void SmallDisk::makeRoom() { QFile::remove(_path + QStringLiteral("/filler")); }

}  // namespace fault_test
