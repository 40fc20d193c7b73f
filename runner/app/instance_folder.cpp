#include "app/instance_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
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

// `path` with why it is not a folder of this user's own; empty when it is one.
QString NotOwnFolder(const QString& path) {
  const std::string why = WhyNotOwnFolder(path);
  return why.empty() ? QString() : path + QLatin1Char(' ') + QString::fromStdString(why);
}

// `folder`, made when missing, when it is a folder of this user's own. The client's folder is
// this user's alone: one of the user's that others may read or write to is set so first.
Choice OwnFolderMade(const QString& folder) {
  if (QString problem = MakeFolder(folder); !problem.isEmpty()) return {{}, problem};
  KeepToThisUser(folder);
  if (QString problem = NotOwnFolder(folder); !problem.isEmpty()) return {{}, problem};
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

Choice FolderInHomeOfTheUser() {
  QString problem;
  const QString home = HomeOfTheUser(problem);
  if (home.isEmpty()) return {{}, problem};
  return FolderInCache(home + QStringLiteral("/.cache"));
}

// "lumo_mobile" in the runtime folder that the login manager makes for this user,
// "/run/user/<uid>", found from the uid alone and closed to others (no one can take a name in it
// first). Used only when that is a folder of this user's own (not a link); it is neither made nor
// changed here, as it is the login manager's.
Choice FolderInRuntimeFolderOfTheUid() {
  const QString runtime = QStringLiteral("/run/user/%1").arg(::geteuid());
  if (QString problem = NotOwnFolder(runtime); !problem.isEmpty()) return {{}, problem};
  return OwnFolderMade(runtime + QStringLiteral("/lumo_mobile"));
}

// "lumo_mobile-<uid>" in the system's temporary folder: the place that every start of the user
// finds from its uid alone where there is no other. Fixed, not $TMPDIR: a start with another
// $TMPDIR must find the same folder. It is made (mode 0700) when missing, and used only when it
// is a folder of this user's own: one that another user made first, or a link, is not, and is
// left as it is.
Choice TemporaryFolderOfTheUid() {
  return OwnFolderMade(QStringLiteral("/tmp/lumo_mobile-%1").arg(::geteuid()));
}

Choice ChooseFolderOfTheUid() {
  QStringList problems;
  for (const auto choose :
       {FolderInHomeOfTheUser, FolderInRuntimeFolderOfTheUid, TemporaryFolderOfTheUid}) {
    Choice chosen = choose();
    if (!chosen.folder.isEmpty()) return chosen;
    problems.append(chosen.problem);
  }
  return {{}, problems.join(QStringLiteral(", and "))};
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
