/*
 * Keeps a plug-in's objects in the order they were added; the messenger, textures, view and frame
 * are borrowed pointers it never deletes.
 */
#include "engine/plugins/plugin_registrar.h"

namespace engine {

PluginRegistrar::PluginRegistrar(std::string name, BinaryMessenger* messenger,
                                 TextureRegistrar* textures, QWidget* view,
                                 WindowFrame* window_frame)
    : _name(std::move(name)),
      _messenger(messenger),
      _textures(textures),
      _view(view),
      _window_frame(window_frame) {}

// Popped one by one because a vector's own destructor promises no order among its elements.
PluginRegistrar::~PluginRegistrar() {
  // Plug-ins go in reverse order of registration, like members.
  while (!_plugins.empty()) _plugins.pop_back();
}

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) {
  if (plugin) _plugins.push_back(std::move(plugin));
}

}  // namespace engine
