#pragma once

#include <memory>

#include "sessions/controller_registry.h"

namespace engine {
class MethodCall;
class MethodChannel;
class MethodResult;
class PluginRegistrar;
class PluginRegistry;
class TextureRegistrar;
}  // namespace engine

// The runner's end of the manager channel "com.channel.manager.varno/methods": one object for
// the process, created before the entry point runs (the main thread's message hook reaches it
// through a pointer taken then). It owns the session registry, to which the hook's messages are
// handed. Calls of the UI application are answered as not implemented for now.
class VeltManagerChannel {
 public:
  // The single instance, created under a mutex at the first call.
  static VeltManagerChannel* GetInstance();

  VeltManagerChannel(const VeltManagerChannel&) = delete;
  VeltManagerChannel& operator=(const VeltManagerChannel&) = delete;

  // Creates the channel on the messenger of the engine's registrar "VarnoPlugin" (replacing an
  // earlier one) and keeps the registrar's texture registrar. Main thread, once, from the main
  // window's creation.
  void Register(engine::PluginRegistry* engine);

  // Offers a message that the main thread took to the control windows, through the session
  // registry when it exists; does nothing before. Main thread only.
  void ForwardToControllers(const WindowMessage& message);

 private:
  VeltManagerChannel();
  ~VeltManagerChannel();

  void HandleMethodCall(const engine::MethodCall& call,
                        std::unique_ptr<engine::MethodResult> result);

  // Created by the first preview request; never released.
  std::unique_ptr<ControllerRegistry> _registry;
  engine::PluginRegistrar* _registrar = nullptr;
  std::unique_ptr<engine::MethodChannel> _channel;
  engine::TextureRegistrar* _texture_registrar = nullptr;
};
