/*
 * Judges from a folder's owner, mode bits, group and access list whether somebody other than the
 * effective user could change names in it. Each check stats the path once and hands that result to
 * NobodyElseWrites, which asks the account database and the access list only when the group write
 * bit is set. IsOwnFolder and WhyNotOwnFolder look at the path itself, while OnlyThisUserWrites
 * and WhyOthersCanWrite follow links. Nothing is cached, so an answer holds only for the moment of
 * the call.
 */
#include "app/own_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls `lookup(buffer, size)` with a buffer grown until the entry fits; false when there is no
// entry or it cannot be read.
template <typename Lookup>
bool WithGrowingBuffer(std::vector<char>& buffer, Lookup lookup) {
  buffer.resize(4096);
  while (true) {
    const int error = lookup(buffer.data(), buffer.size());
    if (error != ERANGE) return error == 0;
    // The sizes tried are 4096, 8192 and so on up to 1048576, nine in all; ERANGE at the last one
    // gives false instead of growing without end.
    if (buffer.size() >= (std::size_t{1} << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool HasAccessList(const QByteArray& path) {
  // A null buffer of size 0 makes getxattr report the length of the value without copying it.
  const ssize_t size = ::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0);
  if (size > 0) return true;
  // No list, or a file system without them; anything else leaves the question open.
  return size < 0 && errno != ENODATA && errno != ENOTSUP;
}

bool NobodyElseWrites(const QByteArray& path, const struct stat& info) {
  // Mode 0755 passes without a group lookup, 0775 depends on the group and the access list, and
  // 0777 fails here. The sticky bit makes no difference, so 1777 fails too.
  if ((info.st_mode & S_IWOTH) != 0) return false;
  if ((info.st_mode & S_IWGRP) == 0) return true;
  return IsPrivateGroup(info.st_gid) && !HasAccessList(path);
}

std::string WrittenToByOthers(const struct stat& info) {
  char mode[8];
  // The mask drops the file type: 040775 becomes "0775". Four octal digits and the ending zero fit
  // the buffer.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return std::string("may be written to by others (mode ") + mode + ")";
}

std::string AnotherUsers(const struct stat& info) {
  return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
}

}  // namespace

bool IsPrivateGroup(gid_t group) {
  // The strings user_entry points to live in this buffer, so it has to outlast the last use of
  // pw_name, and the group lookup needs a buffer of its own.
  std::vector<char> user_buffer;
  passwd user_entry{};
  // getpwuid_r returns 0 and leaves this null when the user has no entry, hence the null test
  // beside the result.
  passwd* user = nullptr;
  const uid_t uid = ::geteuid();
  if (!WithGrowingBuffer(user_buffer,
                         [&](char* buffer, std::size_t size) {
                           return ::getpwuid_r(uid, &user_entry, buffer, size, &user);
                         }) ||
      user == nullptr || user->pw_gid != group) {
    return false;
  }
  std::vector<char> group_buffer;
  struct group group_entry {};
  struct group* found = nullptr;
  if (!WithGrowingBuffer(group_buffer,
                         [&](char* buffer, std::size_t size) {
                           return ::getgrgid_r(group, &group_entry, buffer, size, &found);
                         }) ||
      found == nullptr || std::strcmp(found->gr_name, user->pw_name) != 0) {
    return false;
  }
  // An empty member list passes, and so does one that names only the user.
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (std::strcmp(*member, user->pw_name) != 0) return false;
  }
  return true;
}

bool IsOwnFolder(const QString& path) { return WhyNotOwnFolder(path).empty(); }

std::string WhyNotOwnFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) {
    return errno == ENOENT ? std::string("does not exist")
                           : std::string("cannot be looked at: ") + std::strerror(errno);
  }
  // Tested before the folder check because lstat describes the link itself, which would otherwise
  // be reported as "is not a folder".
  if (S_ISLNK(info.st_mode)) return "is a link";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  if (info.st_uid != ::geteuid()) return AnotherUsers(info);
  if (!NobodyElseWrites(native, info)) return WrittenToByOthers(info);
  return {};
}

void KeepToThisUser(const QString& path) {
  // Opened, not named, so that what is changed is the folder looked at, never what a link put in
  // its place meanwhile leads to.
  const int folder =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  struct stat info {};
  // The owner is compared because root could change anybody's folder. The special bits count as
  // well, so 02700 is also set to 0700.
  if (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700) {
    ::fchmod(folder, 0700);
  }
  ::close(folder);
}

bool OnlyThisUserWrites(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::stat(native.constData(), &info) != 0) return false;
  // Root's folder is accepted here, whereas WhyOthersCanWrite reports it as another user's unless
  // the process runs as root.
  return S_ISDIR(info.st_mode) && (info.st_uid == ::geteuid() || info.st_uid == 0) &&
         NobodyElseWrites(native, info);
}

std::string WhyOthersCanWrite(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::stat(native.constData(), &info) != 0) {
    return std::string("cannot be looked at: ") + std::strerror(errno);
  }
  if (info.st_uid != ::geteuid()) return AnotherUsers(info);
  if (!NobodyElseWrites(native, info)) return WrittenToByOthers(info);
  return {};
}
