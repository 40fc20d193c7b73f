/*
 * Captures call stacks with libbacktrace and prints them in two ways. The ordinary way gathers
 * bare addresses first and looks up names and lines later in resolve(), building strings on the
 * heap. WriteStackTrace is the way for signal handlers: it keeps its addresses and text in fixed
 * buffers on the stack and writes straight to a descriptor. Both use the one state from
 * sharedState(), which PrepareSignalSafeTrace creates ahead of time.
 */
#include "stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace stacktrace {

namespace {

// "_Z3foov" becomes "foo()"; a name that is not a mangled one, such as that of a C function, is
// returned as it is. The demangler allocates its result with malloc, hence std::free.
std::string demangle(const char* name) {
  if (name == nullptr) return {};
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

backtrace_state* sharedState() {
  // libbacktrace keeps its state for the life of the process; one for all threads.
  static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
  return state;
}

struct Collector {
  std::vector<StackFrame> frames;
};

// Called by backtrace_pcinfo, more than once for an address where calls were inlined, so one
// address can add several frames. Returning 0 asks for the next one.
int onFrame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  if (pc == 0 || pc == static_cast<uintptr_t>(-1)) return 0;
  StackFrame frame;
  frame.function = demangle(function);
  frame.file = file ? file : "";
  frame.line = line;
  Dl_info info{};
  // dladdr knows the module that holds the address. Its symbol name is only a fallback for when
  // the debug information gave no function.
  if (dladdr(reinterpret_cast<void*>(pc), &info) != 0) {
    if (info.dli_fname) frame.module = info.dli_fname;
    if (frame.function.empty() && info.dli_sname) frame.function = demangle(info.dli_sname);
  }
  static_cast<Collector*>(data)->frames.push_back(std::move(frame));
  return 0;
}

void onError(void*, const char*, int) {}

}  // namespace

// Gives "f (a.cpp:12)", or "f (libx.so)" when the file is not known but the module is.
std::string StackFrame::toString() const {
  std::string text = function.empty() ? std::string("<unknown>") : function;
  const std::string& where = file.empty() ? module : file;
  if (!where.empty()) {
    text += " (" + where;
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of a literal put before
    // a temporary string.
    if (line > 0) {
      text += ':';
      text += std::to_string(line);
    }
    text += ")";
  }
  return text;
}

// A skip of 0 becomes 1 here and 2 in the call to backtrace_simple, one for each of the two
// functions in between.
StackTrace StackTrace::current(int skip) {
  // Skip this function itself as well.
  return StackAddresses::current(skip + 1).resolve();
}

namespace {

// Stores just the address, which keeps capturing cheap; the lookup waits for resolve().
int collectAddress(void* data, uintptr_t pc) {
  if (pc == 0 || pc == static_cast<uintptr_t>(-1)) return 0;
  static_cast<std::vector<std::uintptr_t>*>(data)->push_back(pc);
  return 0;
}

}  // namespace

// Never inlined: `skip` counts the frames above this one.
[[gnu::noinline]] StackAddresses StackAddresses::current(int skip) {
  StackAddresses stack;
  if (backtrace_state* state = sharedState()) {
    // Skip this function itself as well.
    backtrace_simple(state, skip + 1, collectAddress, onError, &stack._addresses);
  }
  return stack;
}

StackTrace StackAddresses::resolve() const {
  Collector collector;
  if (backtrace_state* state = sharedState()) {
    for (const std::uintptr_t pc : _addresses) {
      backtrace_pcinfo(state, pc, onFrame, onError, &collector);
    }
  }
  return StackTrace(std::move(collector.frames));
}

namespace {

// Signal-safe output: text and numbers go through a small stack buffer straight to write(2).
class SignalSafeLine {
 public:
  explicit SignalSafeLine(int fd) : _fd(fd) {}
  ~SignalSafeLine() { flush(); }

  SignalSafeLine& text(const char* value) {
    for (; value != nullptr && *value != '\0'; ++value) put(*value);
    return *this;
  }
  SignalSafeLine& number(unsigned long value) {
    // The largest 64-bit value has 20 digits, so 24 suffice. Digits come out last first, 128 as 8,
    // 2, 1, and are put in reverse; the do loop makes 0 print as one digit.
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) put(digits[--count]);
    return *this;
  }
  SignalSafeLine& hex(uintptr_t value) {
    // Starts at the highest four bits and keeps leading zeros, so a 64-bit address takes 16
    // digits.
    for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
      put("0123456789abcdef"[(value >> shift) & 0xf]);
    }
    return *this;
  }

 private:
  void put(char c) {
    // A line longer than the buffer goes out in several writes instead of being cut.
    if (_size == sizeof _buffer) flush();
    _buffer[_size++] = c;
  }
  void flush() {
    std::size_t done = 0;
    while (done < _size) {
      const ssize_t written = ::write(_fd, _buffer + done, _size - done);
      // On a failed write the rest is dropped, so a broken descriptor cannot hold the loop
      // forever.
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    _size = 0;
  }

  int _fd;
  char _buffer[256];
  std::size_t _size = 0;
};

constexpr int kMaxSignalFrames = 128;

struct SignalFrames {
  uintptr_t pcs[kMaxSignalFrames];
  int count = 0;
};

// The nonzero return at the 128th address ends the walk, which keeps the next store from running
// past the array.
int collectPc(void* data, uintptr_t pc) {
  auto* frames = static_cast<SignalFrames*>(data);
  if (pc == 0 || pc == static_cast<uintptr_t>(-1)) return 0;
  frames->pcs[frames->count++] = pc;
  return frames->count == kMaxSignalFrames ? 1 : 0;
}

// Passed to the callbacks for one address; they set written so that WriteStackTrace knows whether
// a fallback is still needed.
struct SignalLineContext {
  int fd;
  int index;
  bool written;
};

void writeSymbol(void* data, uintptr_t pc, const char* symbol, uintptr_t, uintptr_t) {
  auto* context = static_cast<SignalLineContext*>(data);
  SignalSafeLine(context->fd)
      .text("#")
      .number(static_cast<unsigned long>(context->index))
      .text(" 0x")
      .hex(pc)
      .text(" ")
      .text(symbol != nullptr ? symbol : "??")
      .text("\n");
  context->written = true;
}

void ignoreError(void*, const char*, int) {}

// Prints names as they are stored, mangled, because demangling allocates memory. Inlined calls at
// one address are printed under the same index.
int writeFrame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto* context = static_cast<SignalLineContext*>(data);
  if (function == nullptr) return 0;  // left to the symbol table
  SignalSafeLine out(context->fd);
  out.text("#").number(static_cast<unsigned long>(context->index)).text(" 0x").hex(pc);
  out.text(" ").text(function);
  if (file != nullptr) {
    out.text(" (").text(file);
    if (line > 0) out.text(":").number(static_cast<unsigned long>(line));
    out.text(")");
  }
  out.text("\n");
  context->written = true;
  return 0;
}

}  // namespace

// To be called before a handler can run, so that the state's one-time creation does not happen
// inside a signal.
void PrepareSignalSafeTrace() { sharedState(); }

void WriteStackTrace(int fd, int skip) {
  backtrace_state* state = sharedState();
  if (state == nullptr) return;
  SignalFrames frames;
  backtrace_simple(state, skip + 1, collectPc, ignoreError, &frames);
  for (int i = 0; i < frames.count; ++i) {
    SignalLineContext context{fd, i, false};
    backtrace_pcinfo(state, frames.pcs[i], writeFrame, ignoreError, &context);
    if (!context.written)
      backtrace_syminfo(state, frames.pcs[i], writeSymbol, ignoreError, &context);
    // Reached when neither lookup called back with a result.
    if (!context.written) writeSymbol(&context, frames.pcs[i], nullptr, 0, 0);
  }
}

// One line for each frame, such as "#0   f (a.cpp:12)"; an empty trace gives an empty string.
std::string StackTrace::toString() const {
  std::string text;
  for (std::size_t i = 0; i < _frames.size(); ++i) {  // appended piece by piece, as above
    text += '#';
    text += std::to_string(i);
    text += "   ";
    text += _frames[i].toString();
    text += '\n';
  }
  return text;
}

}  // namespace stacktrace
