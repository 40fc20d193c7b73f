#include "channels/velt_manager_channel.h"

#include <mutex>

#include "engine/messaging/method_channel.h"
#include "engine/plugins/plugin_registrar.h"

namespace {

constexpr char kPluginName[] = "VarnoPlugin";
constexpr char kChannelName[] = "com.channel.manager.varno/methods";

}  // namespace

VeltManagerChannel* VeltManagerChannel::GetInstance() {
  static std::mutex mutex;
  static VeltManagerChannel* instance = nullptr;
  std::lock_guard lock(mutex);
  // Lives until the process ends: the message hook and the sessions may use it to the last.
  if (instance == nullptr) instance = new VeltManagerChannel;
  return instance;
}

VeltManagerChannel::VeltManagerChannel() = default;

VeltManagerChannel::~VeltManagerChannel() = default;

void VeltManagerChannel::Register(engine::PluginRegistry* engine) {
  _registrar = engine->GetRegistrarForPlugin(kPluginName);
  _channel = std::make_unique<engine::MethodChannel>(_registrar->messenger(), kChannelName);
  _channel->SetMethodCallHandler(
      [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        HandleMethodCall(call, std::move(result));
      });
  _texture_registrar = _registrar->texture_registrar();
}

void VeltManagerChannel::ForwardToControllers(const WindowMessage& message) {
  if (_registry) _registry->DispatchToControllers(message);
}

void VeltManagerChannel::HandleMethodCall(const engine::MethodCall&,
                                          std::unique_ptr<engine::MethodResult> result) {
  result->NotImplemented();
}
