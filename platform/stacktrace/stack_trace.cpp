#include "stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace stacktrace {

namespace {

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

int onFrame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  if (pc == 0 || pc == static_cast<uintptr_t>(-1)) return 0;
  StackFrame frame;
  frame.function = demangle(function);
  frame.file = file ? file : "";
  frame.line = line;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(pc), &info) != 0) {
    if (info.dli_fname) frame.module = info.dli_fname;
    if (frame.function.empty() && info.dli_sname) frame.function = demangle(info.dli_sname);
  }
  static_cast<Collector*>(data)->frames.push_back(std::move(frame));
  return 0;
}

void onError(void*, const char*, int) {}

}  // namespace

std::string StackFrame::toString() const {
  std::string text = function.empty() ? std::string("<unknown>") : function;
  const std::string& where = file.empty() ? module : file;
  if (!where.empty()) {
    text += " (" + where;
    if (line > 0) text += ":" + std::to_string(line);
    text += ")";
  }
  return text;
}

StackTrace StackTrace::current(int skip) {
  Collector collector;
  if (backtrace_state* state = sharedState()) {
    // Skip this function itself as well.
    backtrace_full(state, skip + 1, onFrame, onError, &collector);
  }
  return StackTrace(std::move(collector.frames));
}

std::string StackTrace::toString() const {
  std::string text;
  for (std::size_t i = 0; i < _frames.size(); ++i) {
    text += "#" + std::to_string(i) + "   " + _frames[i].toString() + "\n";
  }
  return text;
}

}  // namespace stacktrace
