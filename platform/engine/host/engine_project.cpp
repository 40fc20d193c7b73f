/*
 * Resolves the project folder once, at construction, so later changes of the working directory do
 * not affect it.
 */
#include "engine/host/engine_project.h"

#include <filesystem>

namespace engine {

namespace {

std::filesystem::path ExecutableFolder() {
  // The error_code overloads do not throw; an unreadable link falls back to the working directory.
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error);
  return executable.parent_path();
}

}  // namespace

EngineProject::EngineProject(const std::string& folder) {
  std::filesystem::path path(folder);
  if (path.is_relative()) path = ExecutableFolder() / path;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  _folder = std::move(text);
}

}  // namespace engine
