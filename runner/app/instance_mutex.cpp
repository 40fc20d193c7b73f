#include "app/instance_mutex.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <QFile>
#include <string>
#include <vector>

#include "app/instance_channel.h"
#include "app/instance_folder.h"
#include "app/lock_file.h"
#include "app/own_folder.h"
#include "utils/app_path.h"

namespace {

constexpr char kChannelName[] = "lumo_mobile";

struct Outcome {
  InstanceLock lock = InstanceLock::kUnavailable;
  std::string problem{};          // why unavailable
  std::string refusal{};          // what stands in the way, when unavailable
  std::string channel_problem{};  // why held without a channel
  bool serves_channel = false;
  QString reach{};                   // the running client's channel
  std::string running{};             // the running client, for the log
  std::vector<std::string> notes{};  // for the log of the client that holds the lock
};

// Kept for as long as the process runs: a lock lasts as long as its file stays open.
LockFile& AppLock() {
  static LockFile lock;
  return lock;
}

// The channel an application folder's lock names, when it is one in a folder of this user's own
// (a record anyone else could have written is not followed); empty otherwise.
QString RecordedChannel(const QByteArray& record) {
  const QList<QByteArray> lines = record.split('\n');
  if (lines.size() < 2) return {};
  const QString channel = QFile::decodeName(lines[1]);
  const qsizetype slash = channel.lastIndexOf(QLatin1Char('/'));
  if (!channel.startsWith(QLatin1Char('/')) || slash <= 0 ||
      channel.mid(slash + 1) != QLatin1String(kChannelName) || !IsOwnFolder(channel.left(slash))) {
    return {};
  }
  return channel;
}

std::string Running(const char* which, const QByteArray& record) {
  const long pid = RecordedProcessId(record);
  return std::string(which) + (pid > 0 ? " (process " + std::to_string(pid) + ")" : "");
}

bool SameFile(const LockFile& a, const LockFile& b) {
  return a.device == b.device && a.inode == b.inode;
}

// What the running client's log says of its application folder: a lock file it runs without
// (and so only its instance lock guards it), and a folder in which others can change or replace
// the user's files.
std::vector<std::string> FolderNotes(const LockFile& app_lock) {
  std::vector<std::string> notes;
  if (app_lock.state == LockFile::State::kNoFolderWrites) {
    notes.push_back("The application folder's lock file " + app_lock.problem +
                    ": this client runs without it, kept the only client of its user by " +
                    InstanceLockPath().toStdString());
  }
  const std::string folder = AppFolder();
  if (const std::string why = WhyOthersCanWrite(QString::fromStdString(folder)); !why.empty()) {
    notes.push_back("The application folder " + folder + " " + why +
                    ": others can change or replace the files there");
  }
  return notes;
}

Outcome TakeLocks() {
  const QString app_path =
      QString::fromStdString(MakeAppPathW({"lumo_mobile.lock"}, /*create_folder=*/true));
  LockFile& app_lock = AppLock();
  app_lock = TakeLockFile(app_path);
  switch (app_lock.state) {
    case LockFile::State::kRefused:
      return {.problem = "the application folder's lock file " + app_lock.problem,
              .refusal = app_lock.problem};
    case LockFile::State::kHeldByAnother:
      return {.lock = InstanceLock::kHeldByAnother,
              .reach = RecordedChannel(app_lock.record),
              .running = Running("a client of this application folder", app_lock.record)};
    case LockFile::State::kNoFolderWrites:
      // Only the instance lock then keeps a second client of this user off the folder, so it
      // must be one that every start of the user finds, whatever its environment.
      UseFolderOfTheUid();
      break;
    case LockFile::State::kHeld:
      break;
  }

  // Without the application folder's lock, the instance lock is the only guard: a start that
  // cannot have it either is refused, as it could run beside another client of its user.
  const bool guarded = app_lock.state == LockFile::State::kHeld;
  // `in_the_way`: the file or the folders that keep the instance lock from this start.
  const auto without_instance_lock = [&](const std::string& why,
                                         const std::string& in_the_way) -> Outcome {
    if (!guarded) {
      return {.problem = "the application folder's lock file " + app_lock.problem +
                         "; without it, the instance lock cannot be had either (" + why + ")",
              .refusal = in_the_way};
    }
    WriteLockRecord(app_lock, QByteArray::number(::getpid()) + '\n');
    return {.lock = InstanceLock::kHeld, .channel_problem = why};
  };
  const QString lock_path = InstanceLockPath();
  if (lock_path.isEmpty()) {
    const std::string folders = InstanceFolderProblem().toStdString();
    return without_instance_lock("no folder for it: " + folders, folders);
  }
  static LockFile instance_lock;
  instance_lock = TakeLockFile(lock_path);
  // One file for both, when the application folder is the instance folder: held already.
  const bool same = guarded && SameFile(instance_lock, app_lock);
  if (instance_lock.state == LockFile::State::kHeldByAnother && !same) {
    return {.lock = InstanceLock::kHeldByAnother,
            .reach = InstanceChannelName(),
            .running = Running("a client of this user", instance_lock.record)};
  }
  if (instance_lock.state != LockFile::State::kHeld && !same) {
    const std::string why = !instance_lock.problem.empty()
                                ? instance_lock.problem
                                : lock_path.toStdString() + " cannot be made";
    return without_instance_lock(why, why);
  }
  const QByteArray pid = QByteArray::number(::getpid()) + '\n';
  WriteLockRecord(instance_lock, pid);
  WriteLockRecord(app_lock, pid + QFile::encodeName(InstanceChannelName()) + '\n');
  return {.lock = InstanceLock::kHeld, .serves_channel = true, .reach = InstanceChannelName()};
}

Outcome Take() {
  Outcome outcome = TakeLocks();
  if (outcome.lock == InstanceLock::kHeld) {
    outcome.notes = FolderNotes(AppLock());
  }
  return outcome;
}

const Outcome& Decided() {
  static const Outcome outcome = Take();
  return outcome;
}

}  // namespace

InstanceLock TakeInstanceLock() { return Decided().lock; }

std::string InstanceLockProblem() { return Decided().problem; }

std::string InstanceLockRefusal() { return Decided().refusal; }

std::string InstanceChannelProblem() { return Decided().channel_problem; }

std::vector<std::string> InstanceLockNotes() { return Decided().notes; }

QString RunningInstanceChannel() { return Decided().reach; }

std::string RunningInstanceDescription() { return Decided().running; }

InstanceMutex CreateInstanceMutex() {
  static bool created = false;
  if (created) return InstanceMutex::kOwnedAlready;
  switch (TakeInstanceLock()) {
    case InstanceLock::kHeldByAnother:
      return InstanceMutex::kOwnedByAnother;
    case InstanceLock::kUnavailable:
      return InstanceMutex::kUnavailable;
    case InstanceLock::kHeld:
      break;
  }
  created = true;
  if (Decided().serves_channel) {
    if (const QString problem = StartInstanceServer(); !problem.isEmpty()) {
      spdlog::warn(
          "The instance channel cannot be served ({}): later starts cannot reach this "
          "client",
          problem.toStdString());
    }
  }
  return InstanceMutex::kCreated;
}
