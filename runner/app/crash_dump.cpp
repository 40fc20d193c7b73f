#include "app/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "app/crash_clock.h"
#include "app/thread_signal_stack.h"
#include "stack_trace.h"
#include "utils/app_path.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Everything the handler needs is prepared at installation: it may neither allocate nor take
// locks, so it cannot build paths or ask the C library for the local time zone (the crash clock
// keeps the offsets from UTC worked out beforehand).
char g_folder[4096];
std::atomic<bool> g_writing{false};
alignas(16) char g_alternate_stack[256 * 1024];

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    default:
      return "signal";
  }
}

// A fixed buffer for text built inside the handler.
class Text {
 public:
  Text& add(const char* value) {
    while (value != nullptr && *value != '\0' && _size + 1 < sizeof _data)
      _data[_size++] = *value++;
    _data[_size] = '\0';
    return *this;
  }
  // Decimal, at least `width` digits with leading zeros.
  Text& number(unsigned long long value, int width = 1) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || count < width);
    while (count > 0 && _size + 1 < sizeof _data) _data[_size++] = digits[--count];
    _data[_size] = '\0';
    return *this;
  }
  Text& hex(unsigned long long value) {
    add("0x");
    for (int shift = 60; shift >= 0; shift -= 4) {
      const char digit[2] = {"0123456789abcdef"[(value >> shift) & 0xf], '\0'};
      add(digit);
    }
    return *this;
  }
  const char* c_str() const { return _data; }
  std::size_t size() const { return _size; }

 private:
  char _data[4352];
  std::size_t _size = 0;
};

void WriteAll(int fd, const Text& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.c_str() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// The dump's path: the folder and the local time as "%Y%m%d%H%M%S", then ".dmp". The calendar
// date is computed here from the day count (a proleptic Gregorian conversion).
Text DumpPath(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long day_of_era = days - era * 146097;
  const long long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long month_index = (5 * day_of_year + 2) / 153;
  const long long day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const long long month = month_index < 10 ? month_index + 3 : month_index - 9;
  const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

  Text path;
  path.add(g_folder)
      .number(static_cast<unsigned long long>(year), 4)
      .number(static_cast<unsigned long long>(month), 2)
      .number(static_cast<unsigned long long>(day), 2)
      .number(static_cast<unsigned long long>(rest / 3600), 2)
      .number(static_cast<unsigned long long>(rest / 60 % 60), 2)
      .number(static_cast<unsigned long long>(rest % 60), 2)
      .add(".dmp");
  return path;
}

void WriteMiniDump(int signal, siginfo_t* info, void*) {
  // A second crashing thread waits for the first to end the process.
  if (g_writing.exchange(true)) {
    for (;;) ::pause();
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const Text path =
      DumpPath(static_cast<long long>(now.tv_sec) + crash_clock::OffsetAt(now.tv_sec));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    Text header;
    header.add("lumo_mobile crash report\n")
        .add("signal ")
        .number(static_cast<unsigned>(signal))
        .add(" (")
        .add(SignalName(signal))
        .add("), code ");
    const int code = info != nullptr ? info->si_code : 0;
    if (code < 0) header.add("-");
    header.number(static_cast<unsigned long long>(code < 0 ? -static_cast<long long>(code) : code));
    if (info != nullptr && info->si_code > 0) {
      // Raised by the kernel for this process: the faulting address.
      header.add(", address ").hex(reinterpret_cast<unsigned long long>(info->si_addr));
    } else if (info != nullptr) {
      header.add(", sent by process ").number(static_cast<unsigned long long>(info->si_pid));
    }
    header.add("\nprocess ")
        .number(static_cast<unsigned long long>(::getpid()))
        .add(", thread ")
        .number(static_cast<unsigned long long>(::syscall(SYS_gettid)))
        .add("\n\nbacktrace:\n");
    WriteAll(fd, header);
    stacktrace::WriteStackTrace(fd);

    Text modules;
    modules.add("\nframes by module:\n");
    WriteAll(fd, modules);
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
  }
  // The signal is blocked while this runs; raised again with its default action, it ends the
  // process as soon as the handler returns (also when it was sent by another process).
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void InstallCrashDumpWriter() {
  const std::string folder = MakeAppPathW({}, true);
  if (folder.size() >= sizeof g_folder) return;
  std::memcpy(g_folder, folder.c_str(), folder.size() + 1);

  crash_clock::Refresh();

  // Loaded here, not in the handler: the unwinder (backtrace loads it on first use) and the
  // shared state of the symbolising trace.
  void* warm_up[1];
  ::backtrace(warm_up, 1);
  stacktrace::PrepareSignalSafeTrace();

  // A stack overflow leaves no stack to run the handler on: this thread uses a stack set aside
  // here, every thread started from now on one of its own.
  EnableThreadSignalStacks();
  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack;
  alternate.ss_size = sizeof g_alternate_stack;
  ::sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = WriteMiniDump;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}
