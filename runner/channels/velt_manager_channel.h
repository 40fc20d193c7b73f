#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/codec/encodable_value.h"
#include "sessions/controller_registry.h"
#include "sessions/session_host.h"

namespace engine {
class MethodCall;
class MethodChannel;
class MethodResult;
class PluginRegistrar;
class PluginRegistry;
class TextureRegistrar;
}  // namespace engine

class PodRegistry;
class ScreenshotNotice;

// The runner's end of the manager channel "com.channel.manager.varno/methods": one object for
// the process, created before the entry point runs (the main thread's message hook reaches it
// through a pointer taken then). It owns the pod registry, keeps the settings the UI
// application sends (user, sync and landscape modes, initial canvas size), answers every call
// of the application on the main thread and sends the runner's events back from there.
class VeltManagerChannel : public SessionHost {
 public:
  // The single instance, created under a mutex at the first call.
  static VeltManagerChannel* GetInstance();

  VeltManagerChannel(const VeltManagerChannel&) = delete;
  VeltManagerChannel& operator=(const VeltManagerChannel&) = delete;

  // Creates the channel on the messenger of the engine's registrar "VarnoPlugin" (replacing an
  // earlier one), keeps the registrar's texture registrar and sets up the notice of screenshots
  // not saved. Main thread, once, from the main window's creation.
  void Register(engine::PluginRegistry* engine);
  // Lets go of the engine before it goes: every session and control window ends (no frame is
  // marked on its textures afterwards) and the channel and registrars are dropped; calls and
  // events wait for the next Register. Main thread, from the main window's end.
  void Unregister();

  // Offers a message that the main thread took to the control windows, through the pod
  // registry when it exists; does nothing before. Main thread only.
  void ForwardToControllers(const WindowMessage& message);

  // Posts the event to framework thread 0 (the main thread), which sends it to the UI
  // application without waiting for an answer; the arguments are copied on the calling thread
  // and handed over with the post. Dropped while thread 0 does not run. Any thread.
  void PostInvoke(const std::string& method, const engine::EncodableValue& arguments);

  // SessionHost.
  engine::TextureRegistrar* texture_registrar() const override { return _texture_registrar; }
  bool sync_mode() const override { return _sync_mode; }
  bool landscape_mode() const override { return _landscape_mode; }
  std::int32_t initial_canvas_width() const override { return _initial_canvas_width; }
  std::int32_t initial_canvas_height() const override { return _initial_canvas_height; }
  void NotifyConnectionState(const std::string& device_id, const std::string& code,
                             const std::string& name, std::int32_t status,
                             std::int64_t texture_id) override;
  void NotifyControllerVisible(const std::string& device_id, bool shown) override;

  // None until the first "StartPreview".
  PodRegistry* registry() const { return _registry.get(); }
  const std::string& current_user() const { return _current_user; }

 private:
  VeltManagerChannel();
  ~VeltManagerChannel() override;

  void HandleMethodCall(const engine::MethodCall& call,
                        std::unique_ptr<engine::MethodResult> result);
  // Answers the call; false when the method is not one of the channel's.
  bool Dispatch(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult>& result);
  void BatchScreenshot(std::unique_ptr<engine::MethodResult> result);

  std::string _current_user;
  // Created by the first preview request; never released.
  std::unique_ptr<PodRegistry> _registry;
  bool _sync_mode = false;
  bool _landscape_mode = false;
  std::int32_t _initial_canvas_width = 0;
  std::int32_t _initial_canvas_height = 0;
  engine::PluginRegistrar* _registrar = nullptr;
  std::unique_ptr<engine::MethodChannel> _channel;
  // Tells the user of screenshots that could not be saved; while registered.
  std::unique_ptr<ScreenshotNotice> _screenshot_notice;
  engine::TextureRegistrar* _texture_registrar = nullptr;
};
