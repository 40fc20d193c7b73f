#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/codec/encodable_value.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/engine_export.h"
#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/method_result.h"

namespace engine {

// Handles one incoming call on the GUI thread. The result may be answered later and from any
// thread; a result dropped without an answer answers "not implemented".
using MethodCallHandler =
    std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

// A named channel of method calls with the standard method codec, over one side of the
// messenger. The runner and the plug-ins use it on the platform side.
class VEYRA_ENGINE_EXPORT MethodChannel {
 public:
  MethodChannel(BinaryMessenger* messenger, std::string name);

  const std::string& name() const { return _name; }

  // Calls the method on the other side. Without a result the answer is discarded (an event).
  // The result runs on the GUI thread: not implemented when the other side has no handler for
  // this channel or did not implement the method; an undecodable answer is the error
  // "channel-error" with the message "Message corrupted".
  void InvokeMethod(const std::string& method, std::unique_ptr<EncodableValue> arguments = nullptr,
                    std::unique_ptr<MethodResult> result = nullptr) const;

  // The one handler of this channel on this side; none removes it. A call that cannot be
  // decoded is answered as not implemented without reaching the handler.
  void SetMethodCallHandler(MethodCallHandler handler) const;

 private:
  BinaryMessenger* _messenger;
  std::string _name;
};

}  // namespace engine
