#include "commons/download/download_parts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <string>

namespace download_parts {

namespace {

constexpr char kSuffix[] = ".veyra-part";
// The target's name in a part name is cut to this many bytes: a part's name (157 bytes at most)
// stays within the file system's limit of 255 whatever the target's name.
constexpr qsizetype kNameBytes = 128;

// The name's first bytes, never cutting a character in two.
QString cutToBytes(const QString& name, qsizetype bytes) {
  QByteArray encoded = name.toUtf8();
  if (encoded.size() <= bytes) return name;
  qsizetype end = bytes;
  while (end > 0 && (static_cast<unsigned char>(encoded[end]) & 0xC0) == 0x80) --end;
  encoded.truncate(end);
  return QString::fromUtf8(encoded);
}

// Removes one leftover part: only a regular file of this user that no download holds, and only
// while its name still names the file that was checked.
bool removeIfLeftover(int folder, const std::string& name) {
  const int fd =
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat open {};
  const bool leftover = ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
                        open.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        namesOpenFile(folder, name.c_str(), fd);
  const bool removed = leftover && ::unlinkat(folder, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

bool namesOpenFile(int folder, const char* name, int fd) {
  struct stat named {};
  struct stat open {};
  return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

QString newName(const QString& fileName) {
  const quint64 random = QRandomGenerator::system()->generate64();
  return QLatin1Char('.') + cutToBytes(fileName, kNameBytes) + QLatin1Char('.') +
         QString::number(random, 16).rightJustified(16, QLatin1Char('0')) + QLatin1String(kSuffix);
}

bool isPartName(const QString& name) {
  // ".", at least one character of the target's name, ".", 16 hex digits, the suffix: checked by
  // hand, as the sweep runs on a worker while downloads start on the UI thread.
  const QLatin1String suffix(kSuffix);
  constexpr qsizetype kDigits = 16;
  if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix)) return false;
  const qsizetype digits = name.size() - suffix.size() - kDigits;
  if (digits < 3 || name[digits - 1] != QLatin1Char('.')) return false;
  for (qsizetype i = digits; i < digits + kDigits; ++i) {
    const char16_t c = name[i].unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

int removeLeftovers(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int removed = 0;
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    if (isPartName(name) && removeIfLeftover(fd, QFile::encodeName(name).toStdString())) ++removed;
  }
  ::close(fd);
  return removed;
}

}  // namespace download_parts
