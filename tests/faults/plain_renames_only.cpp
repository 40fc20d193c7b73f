/*
 * Stands in front of the C library's renameat2 and link, and fails them before the file system is
 * asked while the flag raised by the guard object is up. Other calls go on to the next definition,
 * looked up once, at the first call.
 */
#include "plain_renames_only.h"

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> gRefusing{false};
std::atomic<int> gRefused{0};

template <typename Function>
Function libraryCall(const char* name) {
  // RTLD_NEXT skips this program's own definition, which a default lookup could return, making the
  // wrapper call itself without end.
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int refuse(int error) {
  ++gRefused;
  errno = error;
  return -1;
}

}  // namespace

PlainRenamesOnly::PlainRenamesOnly() {
  // Zeroed before refusing starts, so a refusal on another thread is not wiped.
  gRefused = 0;
  gRefusing = true;
}

PlainRenamesOnly::~PlainRenamesOnly() { gRefusing = false; }

int PlainRenamesOnly::refused() { return gRefused.load(); }

extern "C" __attribute__((visibility("default"))) int renameat2(int fromFolder, const char* from,
                                                                int toFolder, const char* to,
                                                                unsigned int flags) noexcept {
  static const auto real =
      libraryCall<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (gRefusing && (flags & RENAME_NOREPLACE) != 0) return refuse(EINVAL);
  return real(fromFolder, from, toFolder, to, flags);
}

extern "C" __attribute__((visibility("default"))) int link(const char* from,
                                                           const char* to) noexcept {
  static const auto real = libraryCall<int (*)(const char*, const char*)>("link");
  if (gRefusing) return refuse(EPERM);
  return real(from, to);
}
