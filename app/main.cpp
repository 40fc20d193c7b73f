// The UI application's entry point, called by the engine inside the runner.
#include <QWidget>

#include "app_entry.h"
#include "commons/native/native_messenger.h"
#include "engine/host/engine_context.h"
#include "engine/plugins/window_frame.h"

extern "C" APP_ENTRY_EXPORT int app_main(engine::EngineContext* context) {
  if (context == nullptr) return 1;
  // The channels to the runner go over the engine's messenger.
  native_messenger::install(context->messenger());
  // The application's screens are not built yet: an empty root widget holds their place.
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("appRoot"));
  context->setRootWidget(root);
  // The runner keeps its window hidden until the application shows it.
  engine::WindowFrame* frame = context->windowFrame();
  frame->whenReady([frame] { frame->show(); });
  return 0;
}
