#pragma once

#include <string>
#include <vector>

#include "engine/engine_export.h"

class QWidget;

namespace engine {

class BinaryMessenger;
class Engine;
class TextureRegistrar;
class WindowFrame;

// What the engine hands the UI application's entry point: the application's side of the
// messenger, the textures, the window frame, the host view to fill and the entry arguments.
// Valid as long as the engine; GUI thread only.
class VEYRA_ENGINE_EXPORT EngineContext {
 public:
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  BinaryMessenger* messenger() const;
  TextureRegistrar* textureRegistrar() const;
  WindowFrame* windowFrame() const;

  // The application's root widget fills the engine's view, which takes ownership of it; a
  // previous root widget is deleted.
  void setRootWidget(QWidget* widget);
  QWidget* rootWidget() const;

  // Why the application does not start, told before its entry point returns non-zero; the host
  // adds it to the error it reports.
  void setStartupFailure(std::string reason);

  const std::vector<std::string>& entrypointArguments() const;
  // Asset names such as "assets/images/logo_title.png" are relative to this folder.
  const std::string& assetsPath() const;

 private:
  friend class Engine;
  explicit EngineContext(Engine* engine) : _engine(engine) {}

  Engine* _engine;
};

}  // namespace engine
