#include "commons/utils/upload_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace upload_copies {

namespace {

constexpr char kProgramFolder[] = "lumo_mobile";
constexpr char kUploadsFolder[] = "uploads";
constexpr char kLockSuffix[] = ".lock";

// An open file descriptor, closed when the object goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : _fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other._fd, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return _fd; }
  bool valid() const { return _fd >= 0; }
  void reset(int fd = -1) {
    if (_fd >= 0) ::close(_fd);
    _fd = fd;
  }

 private:
  int _fd = -1;
};

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::generic_category().message(error));
}

std::string homeFolder() {
  const QByteArray home = qgetenv("HOME");
  if (home.startsWith('/')) return home.toStdString();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  throw std::runtime_error("no cache folder: neither XDG_CACHE_HOME nor HOME names one");
}

// The user's cache folder, as the XDG base directory rules name it.
std::string cacheRoot() {
  const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
  return xdg.startsWith('/') ? xdg.toStdString() : homeFolder() + "/.cache";
}

std::string uploadsPath(const std::string& root) {
  return root + "/" + kProgramFolder + "/" + kUploadsFolder;
}

// The user's own cache folder, made (0700, as the XDG rules ask) with its parents when missing.
Descriptor openCacheRoot(const std::string& root) {
  if (::mkdir(root.c_str(), 0700) != 0 && errno == ENOENT) {
    QDir().mkpath(QFileInfo(QFile::decodeName(root.c_str())).path());
    ::mkdir(root.c_str(), 0700);
  }
  Descriptor fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) fail("cannot open the cache folder " + root, errno);
  return fd;
}

// Whether the folder is this user's: its owner.
bool ownFolder(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// A folder of this program under `parent`, made 0700 when missing. An existing one must be a
// folder of this user, not a link; it is narrowed to 0700.
Descriptor openPrivateFolder(int parent, const char* name, const std::string& shownPath) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
    fail("cannot create " + shownPath, errno);
  }
  Descriptor fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) fail("cannot open " + shownPath + " as a folder of its own", errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) fail("cannot read " + shownPath, errno);
  if (status.st_uid != ::geteuid()) {
    throw std::runtime_error(shownPath + " belongs to another user");
  }
  if ((status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    fail("cannot make " + shownPath + " private", errno);
  }
  return fd;
}

// Whether `name` in the folder is still the file open as `fd` (a sweeping start may have
// removed it between the open and the lock).
bool stillNamed(int folder, const std::string& name, int fd) {
  struct stat named {};
  struct stat open {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::vector<std::string> entriesOf(int folder) {
  std::vector<std::string> names;
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Deletes a run's folder under `uploads` with the copies in it; links are removed, never
// followed.
void deleteRunFolder(int uploads, const std::string& name) {
  Descriptor folder(
      ::openat(uploads, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.valid()) {
    for (const std::string& entry : entriesOf(folder.get())) {
      ::unlinkat(folder.get(), entry.c_str(), 0);
    }
  }
  ::unlinkat(uploads, name.c_str(), AT_REMOVEDIR);
}

std::string randomName() {
  const quint64 value = QRandomGenerator::system()->generate64();
  return QByteArray::number(value, 16).rightJustified(16, '0').toStdString();
}

// This run's folder and the lock that marks it as living.
struct Run {
  std::string uploads;  // the folder of the runs
  Descriptor uploadsFd;
  std::string name;
  Descriptor lock;
  Descriptor folderFd;

  std::string folder() const { return uploads + "/" + name; }
  // False once the uploads folder moved (another cache folder) or the run's folder is gone.
  bool current(const std::string& expectedUploads) const {
    struct stat status {};
    return uploads == expectedUploads && ::fstat(folderFd.get(), &status) == 0 &&
           status.st_nlink > 0;
  }
  void remove() {
    deleteRunFolder(uploadsFd.get(), name);
    ::unlinkat(uploadsFd.get(), (name + kLockSuffix).c_str(), 0);
  }
};

Run startRun(const std::string& root) {
  Descriptor rootFd = openCacheRoot(root);
  Descriptor program = openPrivateFolder(rootFd.get(), kProgramFolder, root + "/" + kProgramFolder);
  const std::string uploads = uploadsPath(root);
  Descriptor uploadsFd = openPrivateFolder(program.get(), kUploadsFolder, uploads);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = randomName();
    const std::string lockName = name + kLockSuffix;
    Descriptor lock(::openat(uploadsFd.get(), lockName.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid()) {
      if (errno == EEXIST) continue;
      fail("cannot create a lock in " + uploads, errno);
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
        !stillNamed(uploadsFd.get(), lockName, lock.get())) {
      continue;  // taken for a dead run's by a sweeping start: another name
    }
    if (::mkdirat(uploadsFd.get(), name.c_str(), 0700) != 0) {
      fail("cannot create a folder in " + uploads, errno);
    }
    Descriptor folder(
        ::openat(uploadsFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) fail("cannot open a folder in " + uploads, errno);
    return Run{uploads, std::move(uploadsFd), name, std::move(lock), std::move(folder)};
  }
  throw std::runtime_error("cannot start a folder for uploads in " + uploads);
}

// The process's run, made on first use; deleted with its copies when the process ends normally.
struct State {
  std::mutex mutex;
  std::optional<Run> run;

  ~State() {
    if (run) run->remove();
  }
};

State& state() {
  static State instance;
  return instance;
}

// "<stem>-<n><suffix>" for the n-th try at a free name ("<stem><suffix>" first).
std::string candidateName(const std::string& name, int attempt) {
  if (attempt == 0) return name;
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string suffix = stem.size() == name.size() ? std::string() : name.substr(dot);
  return stem + "-" + std::to_string(attempt) + suffix;
}

}  // namespace

QString folder() { return QFile::decodeName(uploadsPath(cacheRoot()).c_str()); }

NewCopy create(const QString& name) {
  const std::string encoded = QFile::encodeName(name).toStdString();
  // (Searched as a range: GCC 12 takes std::string::find here for a read past the string's end.)
  if (encoded.empty() || encoded == "." || encoded == ".." ||
      std::ranges::find(encoded, '/') != encoded.end() || encoded.ends_with(kLockSuffix)) {
    throw std::invalid_argument("not a name for an upload copy: " + encoded);
  }
  State& shared = state();
  const std::lock_guard lock(shared.mutex);
  const std::string root = cacheRoot();
  if (!shared.run || !shared.run->current(uploadsPath(root))) {
    if (shared.run) shared.run->remove();
    shared.run.reset();
    shared.run = startRun(root);
  }
  const Run& run = *shared.run;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = candidateName(encoded, attempt);
    const int fd = ::openat(run.folderFd.get(), candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail("cannot create " + run.folder() + "/" + candidate, errno);
    }
    ::fchmod(fd, 0600);  // whatever the umask left
    return NewCopy{fd, QFile::decodeName((run.folder() + "/" + candidate).c_str())};
  }
  throw std::runtime_error("no free name for " + encoded + " in " + run.folder());
}

void remove(const QString& path) {
  State& shared = state();
  const std::lock_guard lock(shared.mutex);
  if (!shared.run) return;
  const std::string encoded = QFile::encodeName(path).toStdString();
  const std::string prefix = shared.run->folder() + "/";
  if (!encoded.starts_with(prefix)) return;
  const std::string name = encoded.substr(prefix.size());
  if (name.empty() || name.find('/') != std::string::npos) return;
  ::unlinkat(shared.run->folderFd.get(), name.c_str(), 0);
}

void removeRun() {
  State& shared = state();
  const std::lock_guard lock(shared.mutex);
  if (shared.run) shared.run->remove();
  shared.run.reset();
}

int removeLeftovers() {
  try {
    State& shared = state();
    const std::lock_guard lock(shared.mutex);
    const std::string root = cacheRoot();
    const std::string uploadsName = uploadsPath(root);
    // Nothing to sweep when the folder was never made, nor in one of another user.
    Descriptor program(::open((root + "/" + kProgramFolder).c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!program.valid() || !ownFolder(program.get())) return 0;
    Descriptor uploads(
        ::openat(program.get(), kUploadsFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!uploads.valid() || !ownFolder(uploads.get())) return 0;
    const std::string own =
        shared.run && shared.run->uploads == uploadsName ? shared.run->name : std::string();

    std::set<std::string> locked;
    std::set<std::string> folders;
    for (const std::string& entry : entriesOf(uploads.get())) {
      struct stat status {};
      if (entry.ends_with(kLockSuffix)) {
        locked.insert(entry.substr(0, entry.size() - std::string(kLockSuffix).size()));
      } else if (::fstatat(uploads.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(status.st_mode)) {
        folders.insert(entry);
      }
    }
    int removed = 0;
    for (const std::string& run : locked) {
      if (run == own) continue;
      const std::string lockName = run + kLockSuffix;
      Descriptor held(::openat(uploads.get(), lockName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
      if (!held.valid()) continue;
      if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
        folders.erase(run);  // a living run
        continue;
      }
      if (!stillNamed(uploads.get(), lockName, held.get())) continue;
      if (folders.erase(run) > 0) {
        deleteRunFolder(uploads.get(), run);
        ++removed;
      }
      ::unlinkat(uploads.get(), lockName.c_str(), 0);
    }
    // A folder whose lock is gone was left by a sweep cut short.
    for (const std::string& run : folders) {
      if (run == own || locked.contains(run)) continue;
      deleteRunFolder(uploads.get(), run);
      ++removed;
    }
    return removed;
  } catch (...) {
    return 0;  // nothing to sweep where no cache folder can be named
  }
}

}  // namespace upload_copies
