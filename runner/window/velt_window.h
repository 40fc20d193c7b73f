#pragma once

#include <memory>

#include "engine/host/engine_project.h"
#include "window/win32_window.h"

namespace engine {
class ViewController;
}

// The main window: its whole client area is the engine's view running the UI application.
// Creating it starts the engine, registers the manager and object-storage channels, installs
// the main thread's message hook and registers the plug-ins. It stays hidden until the
// application shows it through the window-frame plug-in.
class VeltWindow : public Win32Window {
 public:
  explicit VeltWindow(const engine::EngineProject& project);
  ~VeltWindow() override;

  // The engine's view controller; null before creation.
  engine::ViewController* view_controller() const { return _view_controller.get(); }

 protected:
  bool OnCreated() override;
  // The view controller stays: the engine lives as long as this object.
  void OnDestroyed() override;

 private:
  engine::EngineProject _project;
  std::unique_ptr<engine::ViewController> _view_controller;
};
