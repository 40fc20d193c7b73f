/*
 * Finds a window by executable name, shows it, and reports whether there was one.
 */
#include "app/running_instance.h"

#include "utils/process_search.h"

namespace {

constexpr char kExecutableName[] = "lumo_mobile";

}  // namespace

bool ShowRunningInstanceWindow(bool debugger_attached) {
  std::optional<ProcessWindow> window;
  if (debugger_attached) {
    const std::vector<long> ids = ProcessIdsByName(kExecutableName);
    // With the ids 40 and 52, the window of 52 is sought; a single id gives no window.
    if (ids.size() >= 2) window = FindWindowOfProcess(ids.back());
  } else {
    window = FindProcessWindow(kExecutableName);
  }
  if (!window) return false;
  ShowProcessWindow(*window);
  return true;
}
