/*
 * Each answer swaps the atomic flag to true and reaches its subclass hook only if the flag was
 * false, so threads racing to answer deliver just one.
 */
#include "engine/messaging/method_result.h"

namespace engine {

void MethodResult::Success(const EncodableValue& result) {
  if (!_answered.exchange(true)) SuccessInternal(result);
}

void MethodResult::Error(const std::string& code, const std::string& message,
                         const EncodableValue& details) {
  if (!_answered.exchange(true)) ErrorInternal(code, message, details);
}

void MethodResult::NotImplemented() {
  if (!_answered.exchange(true)) NotImplementedInternal();
}

}  // namespace engine
