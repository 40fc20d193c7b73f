#pragma once

namespace engine {
class EngineContext;
}

// The one symbol the UI application exports: the engine loads data/app.so and calls it once,
// on the GUI thread, with its engine context. It returns 0 when the application started.
#define APP_ENTRY_EXPORT __attribute__((visibility("default")))

extern "C" APP_ENTRY_EXPORT int app_main(engine::EngineContext* context);
