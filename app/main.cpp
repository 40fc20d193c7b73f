// The UI application's entry point, called by the engine inside the runner.
#include "app_entry.h"

extern "C" APP_ENTRY_EXPORT int app_main(void* engineContext) {
  (void)engineContext;
  return 0;
}
