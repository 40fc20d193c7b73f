/*
 * Owns the engine's services and gives the application access to them through EngineContext, which
 * holds only a pointer back to its engine. The platform side and the application receive different
 * ends of the same hub, while textures and window frame are shared.
 */
#include "engine/host/engine.h"

#include <QLayout>
#include <QWidget>

#include "engine/messaging/binary_messenger.h"
#include "engine/plugins/window_frame.h"
#include "engine/textures/texture_registrar.h"

namespace engine {

Engine::Engine(QWidget* view, const EngineProject& project)
    : _view(view),
      _project(project),
      _hub(std::make_unique<MessengerHub>()),
      _textures(std::make_unique<TextureRegistrar>()),
      _window_frame(std::make_unique<WindowFrame>(view)),
      _context(new EngineContext(this)) {}

// Registrars go in reverse order of creation; the other members are destroyed only after this body
// finishes.
Engine::~Engine() {
  // Plug-ins first: they hold channels and textures of what follows.
  while (!_registrars.empty()) _registrars.pop_back();
}

BinaryMessenger* Engine::messenger() const { return _hub->platform(); }

// Asking again with the same name returns the same registrar. Returned pointers survive growth of
// the vector because it stores unique_ptr elements.
PluginRegistrar* Engine::GetRegistrarForPlugin(const std::string& plugin_name) {
  for (const auto& registrar : _registrars) {
    if (registrar->name() == plugin_name) return registrar.get();
  }
  _registrars.push_back(std::make_unique<PluginRegistrar>(plugin_name, messenger(), _textures.get(),
                                                          _view.data(), _window_frame.get()));
  return _registrars.back().get();
}

std::vector<std::string> Engine::RegisteredPluginNames() const {
  std::vector<std::string> names;
  names.reserve(_registrars.size());
  for (const auto& registrar : _registrars) names.push_back(registrar->name());
  return names;
}

BinaryMessenger* EngineContext::messenger() const { return _engine->_hub->app(); }

TextureRegistrar* EngineContext::textureRegistrar() const { return _engine->_textures.get(); }

WindowFrame* EngineContext::windowFrame() const { return _engine->_window_frame.get(); }

void EngineContext::setRootWidget(QWidget* widget) {
  QWidget* view = _engine->_view;
  // The view pointer becomes null once Qt destroys the view. In this case the new widget is not
  // adopted and stays with the caller.
  if (view == nullptr || view->layout() == nullptr) return;
  QLayout* layout = view->layout();
  // A layout item does not own its widget, so both are deleted separately. Setting the current
  // root again only replaces its item, and null just empties the view.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* previous = item->widget(); previous != nullptr && previous != widget) {
      delete previous;
    }
    delete item;
  }
  if (widget != nullptr) layout->addWidget(widget);
}

QWidget* EngineContext::rootWidget() const {
  QWidget* view = _engine->_view;
  if (view == nullptr || view->layout() == nullptr || view->layout()->count() == 0) {
    return nullptr;
  }
  return view->layout()->itemAt(0)->widget();
}

void EngineContext::setStartupFailure(std::string reason) {
  _engine->_startup_failure = std::move(reason);
}

const std::vector<std::string>& EngineContext::entrypointArguments() const {
  return _engine->_project.entrypoint_arguments();
}

const std::string& EngineContext::assetsPath() const { return _engine->_project.assets_path(); }

}  // namespace engine
