// The UI application's entry point, called by the engine inside the runner.
#include <QWidget>

#include "app_entry.h"
#include "engine/host/engine_context.h"

extern "C" APP_ENTRY_EXPORT int app_main(engine::EngineContext* context) {
  if (context == nullptr) return 1;
  // The application's screens are not built yet: an empty root widget holds their place.
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("appRoot"));
  context->setRootWidget(root);
  return 0;
}
