/*
 * Builds absolute-style paths by gluing parts onto a base folder that ends in "/". ProgramFolder
 * takes its base from the running executable, while AppFolder prefers the environment variable and
 * falls back to the same place. MakeAppPath and MakeAppPathW differ only in how they create the
 * folder part: one level, or the whole chain.
 */
#include "utils/app_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string ExecutableFolder() {
  std::error_code error;
  // Linux keeps this link pointing at the running executable; when it cannot be read, the current
  // directory stands in.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error).string();
  return executable.parent_path().string();
}

// Everything up to and including the last "/" or "\"; empty when there is none.
std::string FolderPart(const std::string& path) {
  const auto last = path.find_last_of("/\\");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Parts bring their own separators: "/opt/app/" with "screenshot/" and "a.png" gives
// "/opt/app/screenshot/a.png", but "screenshot" without its slash would give "screenshota.png".
std::string Joined(std::string path, const std::vector<std::string>& parts) {
  for (const auto& part : parts) path += part;
  return path;
}

std::string WithForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

std::string ProgramFolder() {
  std::string folder = ExecutableFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string MakeProgramPath(const std::vector<std::string>& parts) {
  return WithForwardSlashes(Joined(ProgramFolder(), parts));
}

std::string AppFolder() {
  const char* configured = std::getenv("VEYRA_APP_DIR");
  std::string folder =
      configured != nullptr && *configured != '\0' ? std::string(configured) : ExecutableFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string MakeAppPath(const std::vector<std::string>& parts, bool create_folder) {
  std::string path = Joined(AppFolder(), parts);
  if (create_folder) {
    const std::string folder = WithForwardSlashes(FolderPart(path));
    // An existing folder makes mkdir fail, which is the usual case and is ignored like other
    // failures; the caller learns of a missing folder when it opens the file.
    if (!folder.empty()) ::mkdir(folder.c_str(), 0755);  // one level only, as documented
  }
  return WithForwardSlashes(std::move(path));
}

std::string MakeAppPathW(const std::vector<std::string>& parts, bool create_folder) {
  std::string path = Joined(AppFolder(), parts);
  if (create_folder) {
    const std::string folder = WithForwardSlashes(FolderPart(path));
    std::error_code ignored;
    // The error_code overload keeps a file system failure from being thrown.
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  }
  return WithForwardSlashes(std::move(path));
}
