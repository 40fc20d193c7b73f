#include "app/instance_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

namespace {

constexpr int kCandidates = 10;

// What a name in the temporary folder gives: a folder of ours (made now, or a private one found
// there), a name taken by something else, or no folder at all (the temporary folder refuses).
enum class Claim { ours, taken, impossible };

Claim ClaimFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) == 0) {
    // The mode asked for may have been narrowed, never widened, by the umask; set it whole.
    ::chmod(native.constData(), 0700);
  } else if (errno != EEXIST) {
    return Claim::impossible;
  }
  return IsPrivateFolder(path) ? Claim::ours : Claim::taken;
}

QString ChooseFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return runtime;
  const QString base =
      QDir::tempPath() + QStringLiteral("/lumo_mobile-") + QString::number(::geteuid());
  for (int i = 0; i < kCandidates; ++i) {
    const QString candidate = i == 0 ? base : base + QLatin1Char('.') + QString::number(i);
    switch (ClaimFolder(candidate)) {
      case Claim::ours:
        return candidate;
      case Claim::taken:
        continue;
      case Claim::impossible:
        return {};
    }
  }
  return {};
}

}  // namespace

bool IsPrivateFolder(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

QString InstanceFolder() {
  static const QString folder = ChooseFolder();
  return folder;
}
