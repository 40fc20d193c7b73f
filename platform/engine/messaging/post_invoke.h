#pragma once

#include <functional>

#include "engine/engine_export.h"

namespace engine {

// Runs the task on the GUI thread (the engine's platform thread) after the event being handled,
// in posting order, from any thread; also when called on the GUI thread itself. Returns false,
// dropping the task, when no application object exists.
VEYRA_ENGINE_EXPORT bool PostInvoke(std::function<void()> task);

}  // namespace engine
