#include "channels/obs_channel.h"

#include <memory>

#include "engine/messaging/method_channel.h"

namespace {

constexpr char kChannelName[] = "com.channel.obs.varno/methods";

std::unique_ptr<engine::MethodChannel> gOssMethodChannel;

}  // namespace

void RegisterObsChannel(engine::BinaryMessenger* messenger) {
  gOssMethodChannel = std::make_unique<engine::MethodChannel>(messenger, kChannelName);
  gOssMethodChannel->SetMethodCallHandler(
      [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
        result->NotImplemented();
      });
}
