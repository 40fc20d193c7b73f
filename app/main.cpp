// The UI application's entry point, called by the engine inside the runner.
#include "app_entry.h"
#include "shell/app_start.h"

extern "C" APP_ENTRY_EXPORT int app_main(engine::EngineContext* context) {
  if (context == nullptr) return 1;
  return startApp(context);
}
