/*
 * Finds processes by executable name through /proc and matches them with the runner that answers
 * on the instance channel. FindProcessWindow collects the ids for a name first,
 * FindWindowOfProcess starts from a given id, and both let VisibleWindowOf decide. A window is
 * therefore reported only if the answering runner says it is visible and its pid is among the
 * candidates.
 */
#include "utils/process_search.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "app/instance_channel.h"

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // The size check comes first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The file name of the process's executable; empty when it cannot be read (another user's).
std::string ExecutableName(const std::filesystem::path& process_folder) {
  std::error_code error;
  std::string target = std::filesystem::read_symlink(process_folder / "exe", error).string();
  if (error) return {};
  // An executable replaced while it runs is shown with this suffix.
  constexpr std::string_view kDeleted = " (deleted)";
  // The suffix has to go before the comparison: "/opt/app/runner (deleted)" would otherwise yield
  // "runner (deleted)" and miss the name "runner".
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return std::filesystem::path(target).filename().string();
}

std::optional<ProcessWindow> VisibleWindowOf(const std::vector<long>& pids) {
  const std::optional<InstanceStatus> status = QueryInstance();
  if (!status || !status->window_visible) return std::nullopt;
  if (std::find(pids.begin(), pids.end(), status->pid) == pids.end()) return std::nullopt;
  return ProcessWindow{status->pid};
}

}  // namespace

std::vector<long> ProcessIdsByName(const std::string& name) {
  std::vector<long> ids;
  std::error_code error;
  // The error_code forms report a failure through `error` rather than throwing; a failure partway
  // ends the walk and keeps the ids found so far.
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    long pid = 0;
    const auto [rest, parsed] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
    // Only entries that are numbers from start to end are processes: "123" passes, "self" does not
    // parse, and "12ab" leaves characters over.
    if (parsed != std::errc() || rest != entry.data() + entry.size() || pid == 0) continue;
    if (EqualIgnoringCase(ExecutableName(it->path()), name)) ids.push_back(pid);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::optional<ProcessWindow> FindWindowOfProcess(long pid) { return VisibleWindowOf({pid}); }

std::optional<ProcessWindow> FindProcessWindow(const std::string& name) {
  const std::vector<long> pids = ProcessIdsByName(name);
  if (pids.empty()) return std::nullopt;
  return VisibleWindowOf(pids);
}

bool ShowProcessWindow(const ProcessWindow&) { return AskInstanceToShowWindow(); }
