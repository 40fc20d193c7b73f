#include "app/instance_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "app/own_folder.h"

namespace {

struct Choice {
  QString folder;
  QString problem;
};

QString HomeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty()) return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? QFile::decodeName(entry->pw_dir) : QString();
}

// A relative $XDG_CACHE_HOME is to be ignored, as the base-directory convention says.
QString CacheFolder() {
  const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
  if (configured.startsWith(QLatin1Char('/'))) return configured;
  const QString home = HomeFolder();
  return home.isEmpty() ? QString() : home + QStringLiteral("/.cache");
}

// Makes the folder with mode 0700 unless something of that name exists; empty when that worked,
// else the reason.
QString MakeFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) == 0) {
    // The mode asked for may have been narrowed, never widened, by the umask; set it whole.
    ::chmod(native.constData(), 0700);
  } else if (errno != EEXIST) {
    return path + QStringLiteral(" cannot be made: ") +
           QString::fromLocal8Bit(std::strerror(errno));
  }
  return {};
}

// `folder`, made when missing, when it is a folder of this user's own.
Choice OwnFolderMade(const QString& folder) {
  if (QString problem = MakeFolder(folder); !problem.isEmpty()) return {{}, problem};
  if (!IsOwnFolder(folder)) {
    return {{},
            folder + QStringLiteral(" is not a folder (not a link) of this user that only "
                                    "this user can write to")};
  }
  return {folder, {}};
}

// "lumo_mobile" in the cache folder `cache`, when both are folders only this user can change.
Choice FolderInCache(const QString& cache) {
  if (QString problem = MakeFolder(cache); !problem.isEmpty()) return {{}, problem};
  if (!OnlyThisUserWrites(cache)) {
    return {{}, cache + QStringLiteral(" is not a folder that only this user can write to")};
  }
  return OwnFolderMade(cache + QStringLiteral("/lumo_mobile"));
}

Choice FolderInEnvironmentCache() {
  const QString cache = CacheFolder();
  if (cache.isEmpty()) return {{}, QStringLiteral("no home folder is known")};
  return FolderInCache(cache);
}

Choice ChooseFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsOwnFolder(runtime)) return {runtime, {}};
  return FolderInEnvironmentCache();
}

// The home folder the user database gives this user, when it is a folder only this user (or root)
// can change; else empty, and `problem` tells why. It is not made: a missing one (as
// "/nonexistent" of "nobody") is none.
QString HomeOfTheUser(QString& problem) {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
    problem = QStringLiteral("the user database gives this user no home");
    return {};
  }
  const QString home = QFile::decodeName(entry->pw_dir);
  if (!OnlyThisUserWrites(home)) {
    problem = home + QStringLiteral(" is not a folder that only this user can write to");
    return {};
  }
  return home;
}

// "lumo_mobile-<uid>" in the system's temporary folder: the one place that every start of the
// user finds from its uid alone. Fixed, not $TMPDIR: a start with another $TMPDIR must find the
// same folder. It is made (mode 0700) when missing, and used only when it is a folder of this
// user's own: one that another user made first, or a link, is not, and is left as it is.
Choice TemporaryFolderOfTheUid() {
  return OwnFolderMade(QStringLiteral("/tmp/lumo_mobile-%1").arg(::geteuid()));
}

Choice ChooseFolderOfTheUid() {
  QString problem;
  if (const QString home = HomeOfTheUser(problem); !home.isEmpty()) {
    Choice chosen = FolderInCache(home + QStringLiteral("/.cache"));
    if (!chosen.folder.isEmpty()) return chosen;
    problem = chosen.problem;
  }
  Choice chosen = TemporaryFolderOfTheUid();
  if (!chosen.folder.isEmpty()) return chosen;
  return {{}, problem + QStringLiteral(", and ") + chosen.problem};
}

bool instance_folder_of_the_uid = false;

const Choice& Chosen() {
  static const Choice chosen = instance_folder_of_the_uid ? ChooseFolderOfTheUid() : ChooseFolder();
  return chosen;
}

}  // namespace

QString InstanceFolder() { return Chosen().folder; }

QString InstanceFolderProblem() { return Chosen().problem; }

void UseFolderOfTheUid() { instance_folder_of_the_uid = true; }
