#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_export.h"

class QWidget;

namespace engine {

class BinaryMessenger;
class TextureRegistrar;
class WindowFrame;

// Base of the objects a plug-in leaves with its registrar, kept as long as the engine.
class VEYRA_ENGINE_EXPORT Plugin {
 public:
  virtual ~Plugin() = default;
};

// What the engine gives one plug-in: its name, the platform side of the messenger, the texture
// registrar, the engine's view and window frame, and a place to keep its objects.
class VEYRA_ENGINE_EXPORT PluginRegistrar {
 public:
  PluginRegistrar(std::string name, BinaryMessenger* messenger, TextureRegistrar* textures,
                  QWidget* view, WindowFrame* window_frame);
  ~PluginRegistrar();
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  const std::string& name() const { return _name; }
  BinaryMessenger* messenger() const { return _messenger; }
  TextureRegistrar* texture_registrar() const { return _textures; }
  QWidget* view() const { return _view; }
  WindowFrame* window_frame() const { return _window_frame; }

  void AddPlugin(std::unique_ptr<Plugin> plugin);
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return _plugins; }

 private:
  std::string _name;
  BinaryMessenger* _messenger;
  TextureRegistrar* _textures;
  QWidget* _view;
  WindowFrame* _window_frame;
  std::vector<std::unique_ptr<Plugin>> _plugins;
};

// Hands out one registrar per plug-in name.
class VEYRA_ENGINE_EXPORT PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  // The registrar of that name, created at the first request; the order of first requests is
  // the registration order.
  virtual PluginRegistrar* GetRegistrarForPlugin(const std::string& plugin_name) = 0;
};

}  // namespace engine
