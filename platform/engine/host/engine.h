#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_export.h"
#include "engine/host/engine_context.h"
#include "engine/host/engine_project.h"
#include "engine/plugins/plugin_registrar.h"

class QWidget;

namespace engine {

class BinaryMessenger;
class MessengerHub;
class TextureRegistrar;
class WindowFrame;

// One running engine: the messenger between the platform side and the UI application, the
// textures, the window frame and the plug-in registrars, around the view that shows the
// application. Made by ViewController; GUI thread only.
class VEYRA_ENGINE_EXPORT Engine : public PluginRegistry {
 public:
  Engine(QWidget* view, const EngineProject& project);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The platform side of the messenger (the runner's channels and the plug-ins).
  BinaryMessenger* messenger() const;
  MessengerHub& messenger_hub() const { return *_hub; }
  TextureRegistrar* texture_registrar() const { return _textures.get(); }
  WindowFrame* window_frame() const { return _window_frame.get(); }
  EngineContext* context() const { return _context.get(); }
  QWidget* view() const { return _view; }
  const EngineProject& project() const { return _project; }
  // What the application said about a failed start ("" when nothing).
  const std::string& startup_failure() const { return _startup_failure; }

  PluginRegistrar* GetRegistrarForPlugin(const std::string& plugin_name) override;
  // The plug-in names in the order their registrars were first requested.
  std::vector<std::string> RegisteredPluginNames() const;

 private:
  friend class EngineContext;

  QPointer<QWidget> _view;
  EngineProject _project;
  std::unique_ptr<MessengerHub> _hub;
  std::unique_ptr<TextureRegistrar> _textures;
  std::unique_ptr<WindowFrame> _window_frame;
  std::unique_ptr<EngineContext> _context;
  std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
  std::string _startup_failure;
};

}  // namespace engine
