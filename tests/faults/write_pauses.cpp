/*
 * Lets a process stop itself at a chosen point of a save. armBox picks a stage of a box save; the
 * replaced write, fsync and rename recognise that save by the .box.tmp and .box endings and block
 * in pauseHere once the stage is reached. armDatabase takes a second path: it swaps counting
 * functions into SQLite's "unix" file layer and blocks at the chosen write. The two paths share
 * the printed line and the generation in it, and their state is atomic because the writes may run
 * on another thread than the arming.
 */
#include "write_pauses.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace write_pauses {
namespace {

std::atomic<int> generation{0};
std::atomic<bool> boxArmed{false};
std::atomic<BoxStage> boxStage{BoxStage::halfWritten};
std::atomic<bool> boxRenamed{false};  // this save's rename is done; its folder flush is next

std::atomic<int> databaseWrites{0};
std::atomic<int> databasePauseAt{0};

// The flush is needed because stdout is fully buffered when it is a pipe, so the line would
// otherwise stay in this blocked process. The loop is needed because pause() returns after a
// handled signal.
[[noreturn]] void pauseHere(const char* where) {
  std::printf("paused %d %s\n", generation.load(), where);
  std::fflush(stdout);
  for (;;) ::pause();
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The temporary file a box save writes before it renames it over the box.
bool isBoxTemporary(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  // readlink adds no terminating zero, so the text is bounded by the returned length; a failure
  // gives -1 and counts as no box file.
  const ssize_t length = ::readlink(link, target, sizeof target);
  return length > 0 && endsWith(std::string_view(target, static_cast<size_t>(length)), ".box.tmp");
}

bool isFolder(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// RTLD_NEXT finds the definition after this program's own in the search order. Calling ::write
// from the replacement would only call the replacement again.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// SQLite's own file writes, taken from its Unix file layer before they are replaced.
using PwriteFunction = ssize_t (*)(int, const void*, size_t, off_t);
using Pwrite64Function = ssize_t (*)(int, const void*, size_t, off64_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
PwriteFunction sqlitePwrite = nullptr;
Pwrite64Function sqlitePwrite64 = nullptr;
WriteFunction sqliteWrite = nullptr;

void countDatabaseWrite() {
  // fetch_add returns the count before the addition, hence the + 1. With armDatabase(3) two writes
  // go through and the third blocks before any of its bytes are written.
  const int count = databaseWrites.fetch_add(1) + 1;
  if (databasePauseAt.load() > 0 && count == databasePauseAt.load()) pauseHere("write");
}

ssize_t countingPwrite(int fd, const void* data, size_t size, off_t offset) {
  countDatabaseWrite();
  return sqlitePwrite(fd, data, size, offset);
}

ssize_t countingPwrite64(int fd, const void* data, size_t size, off64_t offset) {
  countDatabaseWrite();
  return sqlitePwrite64(fd, data, size, offset);
}

ssize_t countingWrite(int fd, const void* data, size_t size) {
  countDatabaseWrite();
  return sqliteWrite(fd, data, size);
}

void hookDatabaseWrites() {
  // Hooking twice would take the counting functions for the originals, and they would then call
  // themselves without end.
  if (sqliteWrite != nullptr) return;
  sqlite3_vfs* unix = sqlite3_vfs_find("unix");
  sqlitePwrite = reinterpret_cast<PwriteFunction>(unix->xGetSystemCall(unix, "pwrite"));
  sqlitePwrite64 = reinterpret_cast<Pwrite64Function>(unix->xGetSystemCall(unix, "pwrite64"));
  sqliteWrite = reinterpret_cast<WriteFunction>(unix->xGetSystemCall(unix, "write"));
  // An entry SQLite was built without comes back null and is left alone.
  if (sqlitePwrite != nullptr) {
    unix->xSetSystemCall(unix, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(countingPwrite));
  }
  if (sqlitePwrite64 != nullptr) {
    unix->xSetSystemCall(unix, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(countingPwrite64));
  }
  unix->xSetSystemCall(unix, "write", reinterpret_cast<sqlite3_syscall_ptr>(countingWrite));
}

}  // namespace

bool parseBoxStage(const std::string& text, BoxStage* stage) {
  static constexpr std::pair<const char*, BoxStage> kStages[] = {
      {"half-written", BoxStage::halfWritten},
      {"before-flush", BoxStage::beforeFlush},
      {"before-rename", BoxStage::beforeRename},
      {"before-folder-flush", BoxStage::beforeFolderFlush},
  };
  for (const auto& [name, value] : kStages) {
    if (text == name) {
      *stage = value;
      return true;
    }
  }
  return false;
}

void setGeneration(int gen) { generation = gen; }

void armBox(BoxStage stage) {
  boxStage = stage;
  boxRenamed = false;
  // Set last, so a thread that sees the flag also sees the new stage and the cleared rename mark.
  boxArmed = true;
}

void armDatabase(int write) {
  hookDatabaseWrites();
  databaseWrites = 0;
  databasePauseAt = write;
}

// Reads and clears in one step, so a write on another thread is not lost in between. Clearing also
// restarts the count that an armed pause is compared with.
int takeDatabaseWrites() { return databaseWrites.exchange(0); }

}  // namespace write_pauses

// The box writes through these C library calls; this program's own definitions come first, pause
// where armed and otherwise pass every call on unchanged.
using write_pauses::BoxStage;

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* data,
                                                                size_t size) {
  static const auto real = write_pauses::next<ssize_t (*)(int, const void*, size_t)>("write");
  // A single byte has no half to write, so it passes; a write of 5 bytes puts 2 in the file and
  // then blocks.
  if (write_pauses::boxArmed && write_pauses::boxStage == BoxStage::halfWritten && size > 1 &&
      write_pauses::isBoxTemporary(fd)) {
    real(fd, data, size / 2);
    write_pauses::pauseHere("half-written");
  }
  return real(fd, data, size);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  static const auto real = write_pauses::next<int (*)(int)>("fsync");
  if (write_pauses::boxArmed) {
    const BoxStage stage = write_pauses::boxStage;
    if (stage == BoxStage::beforeFlush && write_pauses::isBoxTemporary(fd)) {
      write_pauses::pauseHere("before-flush");
    }
    // A folder flush counts only after the rename, so an earlier one does not stop the save too
    // soon.
    if (stage == BoxStage::beforeFolderFlush && write_pauses::boxRenamed &&
        write_pauses::isFolder(fd)) {
      write_pauses::pauseHere("before-folder-flush");
    }
  }
  return real(fd);
}

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  static const auto real = write_pauses::next<int (*)(const char*, const char*)>("rename");
  const bool box = write_pauses::endsWith(from, ".box.tmp") && write_pauses::endsWith(to, ".box");
  if (write_pauses::boxArmed && box && write_pauses::boxStage == BoxStage::beforeRename) {
    write_pauses::pauseHere("before-rename");
  }
  const int result = real(from, to);
  // A failed rename leaves the mark clear, and a later folder flush then passes.
  if (box && result == 0) write_pauses::boxRenamed = true;
  return result;
}
