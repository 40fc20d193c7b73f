#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stacktrace {

// One frame of a captured call stack.
struct StackFrame {
  std::string function;  // demangled; empty when unknown
  std::string file;      // source file, or the module path when there is no debug information
  int line = 0;          // 0 when unknown
  std::string module;    // the shared object or executable that holds the frame

  // "function (file:line)", or the best available subset of it.
  std::string toString() const;
};

// A call stack captured with the debug information of the binaries (function names of hidden
// and static symbols included), standing in for the language runtime's stack traces.
class StackTrace {
 public:
  StackTrace() = default;
  explicit StackTrace(std::vector<StackFrame> frames) : _frames(std::move(frames)) {}

  // The stack of the caller; `skip` further frames above the caller are left out.
  static StackTrace current(int skip = 0);

  const std::vector<StackFrame>& frames() const { return _frames; }
  bool empty() const { return _frames.empty(); }

  // One line per frame: "#" + index + three blanks + the frame's text.
  std::string toString() const;

 private:
  std::vector<StackFrame> _frames;
};

// A call stack taken as bare code addresses: cheap to take (no debug information is read), and
// turned into a StackTrace later, on any thread, with the same frames StackTrace::current would
// have given at the point of capture. Reading the debug information the first time takes a
// while (hundreds of milliseconds for a large binary), which the capturing thread then never
// pays.
class StackAddresses {
 public:
  StackAddresses() = default;

  // The stack of the caller; `skip` further frames above the caller are left out.
  static StackAddresses current(int skip = 0);

  // The frames with their functions, files and lines.
  StackTrace resolve() const;

 private:
  std::vector<std::uintptr_t> _addresses;
};

// For fatal-signal handlers: PrepareSignalSafeTrace, called once outside the handler, sets up the
// shared state; WriteStackTrace then writes the calling thread's stack to `fd`, one line per
// frame ("#" + index + " 0x" + address + " " + function + " (" + file:line + ")", symbol-table
// names where there is no debug information, "??" where nothing is known), using only
// async-signal-safe calls: no allocation on the heap and no locks of its own. Names are written
// as the binaries hold them (not demangled). `skip` further frames above the caller are left out.
void PrepareSignalSafeTrace();
void WriteStackTrace(int fd, int skip = 0);

}  // namespace stacktrace
