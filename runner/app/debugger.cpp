/*
 * Looks for a tracer in the kernel's status text for this process. A file that cannot be read
 * gives empty text, which counts as no debugger.
 */
#include "app/debugger.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

long TracerPidFromStatus(std::string_view status) {
  constexpr std::string_view kKey = "TracerPid:";
  std::size_t at = 0;
  if (!status.starts_with(kKey)) {
    // The leading line break ties the match to a line's start; the increment then steps over it.
    at = status.find("\nTracerPid:");
    if (at == std::string_view::npos) return 0;
    ++at;
  }
  std::size_t start = at + kKey.size();
  while (start < status.size() && (status[start] == ' ' || status[start] == '\t')) ++start;
  long pid = 0;
  const auto [end, error] =
      std::from_chars(status.data() + start, status.data() + status.size(), pid);
  // Digits must run to the line's end: "12" gives 12, "12x" gives 0.
  if (error != std::errc() || (end != status.data() + status.size() && *end != '\n')) return 0;
  return pid > 0 ? pid : 0;
}

bool IsDebuggerAttached() {
  std::ifstream file("/proc/self/status");
  const std::string status((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  return TracerPidFromStatus(status) != 0;
}
