/*
 * Walks one folder without descending, unlinking the entries whose names match and stopping at the
 * first failed unlink.
 */
#include "utils/delete_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool DeleteFilesByPattern(std::string folder, const std::string& pattern) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  // For an empty folder the current directory is listed, and the bare names given to unlink
  // resolve against that same directory.
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return true;
  while (const dirent* entry = ::readdir(dir.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // Without flags, a leading dot is not special: "*.log" matches ".log" too.
    if (::fnmatch(pattern.c_str(), name, 0) != 0) continue;
    if (::unlink((folder + name).c_str()) != 0) return false;
  }
  return true;
}
