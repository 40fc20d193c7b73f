#include "engine/host/view_controller.h"

#include <QVBoxLayout>
#include <QWidget>
#include <exception>

#include "engine/host/app_library.h"

namespace engine {

ViewController::ViewController(int width, int height, const EngineProject& project) {
  _view = new QWidget;
  _view->setObjectName(QStringLiteral("engineView"));
  auto* layout = new QVBoxLayout(_view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _view->resize(width, height);

  std::string error;
  const detail::AppMain appMain =
      detail::LoadApplication(project.application_library_path(), error);
  if (appMain == nullptr) {
    fail(std::move(error));
    return;
  }
  _engine = std::make_unique<Engine>(_view.data(), project);
  int status = -1;
  try {
    status = appMain(_engine->context());
  } catch (const std::exception&) {
    // app_main is a C entry point; an exception escaping it is a broken application.
    fail("the application's app_main failed with an exception");
    return;
  }
  if (status != 0) {
    const std::string reason = _engine->startup_failure();
    fail("the application's app_main returned " + std::to_string(status) +
         (reason.empty() ? std::string() : ": " + reason));
  }
}

ViewController::~ViewController() {
  // The view (and the application's widgets in it) goes before the engine they use.
  delete _view.data();
  _engine.reset();
}

void ViewController::fail(std::string error) {
  _error = std::move(error);
  delete _view.data();
  _engine.reset();
}

}  // namespace engine
