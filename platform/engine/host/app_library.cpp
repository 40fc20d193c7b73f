/*
 * Checks that the application library is a regular file, loads it and looks up its entry point,
 * reporting each failure through the error text.
 */
#include "engine/host/app_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace engine::detail {

AppMain LoadApplication(const std::string& path, std::string& error) {
  std::error_code missing;
  if (!std::filesystem::is_regular_file(path, missing)) {
    error = "the application library " + path + " does not exist";
    return nullptr;
  }
  // RTLD_NOW makes unresolved functions fail here rather than at their first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    // dlerror clears its message when read, so the result is kept.
    const char* reason = dlerror();
    error = "the application library " + path +
            " cannot be loaded: " + (reason != nullptr ? reason : "unknown reason");
    return nullptr;
  }
  dlerror();
  void* entry = dlsym(library, "app_main");
  if (entry == nullptr) {
    error = "the application library " + path + " has no entry point app_main";
    dlclose(library);
    return nullptr;
  }
  return reinterpret_cast<AppMain>(entry);
}

}  // namespace engine::detail
