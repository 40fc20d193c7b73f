#pragma once

#include <string>
#include <vector>

#include "engine/engine_export.h"

namespace engine {

// What the engine runs: a project folder in the engine's standard layout, holding the compiled
// UI application "app.so" and the application's assets, plus the arguments handed to the
// application's entry point.
class VEYRA_ENGINE_EXPORT EngineProject {
 public:
  // A relative folder is taken from the folder of the running executable ("data" beside it).
  explicit EngineProject(const std::string& folder);

  // The absolute project folder, without a trailing "/".
  const std::string& folder() const { return _folder; }
  std::string application_library_path() const { return _folder + "/app.so"; }
  // Asset names such as "assets/images/logo_title.png" are relative to this folder.
  const std::string& assets_path() const { return _folder; }

  void set_entrypoint_arguments(std::vector<std::string> arguments) {
    _arguments = std::move(arguments);
  }
  const std::vector<std::string>& entrypoint_arguments() const { return _arguments; }

 private:
  std::string _folder;
  std::vector<std::string> _arguments;
};

}  // namespace engine
