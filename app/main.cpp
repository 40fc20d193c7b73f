// The UI application's entry point, called by the engine inside the runner.
#include "app_entry.h"
#include "commons/native/native_messenger.h"
#include "commons/native/native_textures.h"
#include "engine/host/engine_context.h"
#include "shell/app_start.h"

extern "C" APP_ENTRY_EXPORT int app_main(engine::EngineContext* context) {
  if (context == nullptr) return 1;
  // The channels to the runner go over the engine's messenger.
  native_messenger::install(context->messenger());
  // The device tiles show the runner's previews from the engine's textures.
  native_textures::install(context->textureRegistrar());
  return startApp(context);
}
