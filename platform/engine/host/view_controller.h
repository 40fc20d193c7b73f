#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "engine/engine_export.h"
#include "engine/host/engine.h"
#include "engine/host/engine_project.h"

class QWidget;

namespace engine {

// Starts an engine with a project and hosts the UI application in a view of the given size:
// loads the project's "app.so", calls its entry point
//   extern "C" int app_main(engine::EngineContext* context)
// on the calling (GUI) thread, and shows the application's root widget filling the view. When
// the library is missing or broken, has no entry point, or the entry point does not return 0,
// there is neither engine nor view and error() says why (with the application's own reason when
// it gave one through EngineContext::setStartupFailure).
class VEYRA_ENGINE_EXPORT ViewController {
 public:
  ViewController(int width, int height, const EngineProject& project);
  ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  Engine* engine() const { return _engine.get(); }
  // The host view; the runner puts it into its main window (which may then own it).
  QWidget* view() const { return _view; }
  const std::string& error() const { return _error; }

 private:
  void fail(std::string error);

  QPointer<QWidget> _view;
  std::unique_ptr<Engine> _engine;
  std::string _error;
};

}  // namespace engine
