#pragma once

#include <QCoroTask>

#include <functional>
#include <string>

#include "engine/codec/encodable_value.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/engine_export.h"
#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/channel_exceptions.h"
#include "engine/messaging/method_channel.h"

namespace engine {

// The UI application's end of a method channel: calls are awaited with QCoro on the GUI
// thread's event loop, and incoming calls are answered by coroutines.
class VEYRA_ENGINE_EXPORT AppMethodChannel {
 public:
  // Answers one incoming call: its value is the success result; PlatformException answers with
  // an error, MissingPluginException with "not implemented", any other exception with the error
  // code "error" and the exception's text.
  using CallHandler = std::function<QCoro::Task<EncodableValue>(MethodCall call)>;

  AppMethodChannel(BinaryMessenger* messenger, std::string name);

  const std::string& name() const { return _channel.name(); }

  // The result of the call. Raises PlatformException for an error answer,
  // MissingPluginException when the other side did not implement the method or has no handler
  // for the channel, and CodecException when the answer cannot be decoded. A call whose answer
  // is dropped because the engine goes away first never resumes its caller.
  QCoro::Task<EncodableValue> invokeMethod(std::string method,
                                           EncodableValue arguments = EncodableValue()) const;

  // The one handler of this channel on the application side; none removes it.
  void setMethodCallHandler(CallHandler handler) const;

 private:
  BinaryMessenger* _messenger;
  MethodChannel _channel;
};

}  // namespace engine
