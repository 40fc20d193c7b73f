#pragma once

#include <string>

namespace engine {
class EngineContext;
}

namespace engine::detail {

using AppMain = int (*)(EngineContext* context);

// Loads the compiled UI application and finds its entry point "app_main"; null with the reason
// in `error` when the file is missing, is not a loadable library or lacks the entry point. A
// loaded application stays loaded for the life of the process: its code may still be needed by
// objects that outlive the engine.
AppMain LoadApplication(const std::string& path, std::string& error);

}  // namespace engine::detail
