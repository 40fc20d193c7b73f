/*
 * Builds PlatformException's what() text, writing null for an absent message: code "a" alone gives
 * "PlatformException(a, null)".
 */
#include "engine/messaging/channel_exceptions.h"

namespace engine {

namespace {

std::string Describe(const std::string& code, const std::optional<std::string>& message) {
  return "PlatformException(" + code + ", " + message.value_or("null") + ")";
}

}  // namespace

// The base is initialised first, so Describe reads both strings before they are moved.
PlatformException::PlatformException(std::string code, std::optional<std::string> message,
                                     EncodableValue details)
    : std::runtime_error(Describe(code, message)),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

}  // namespace engine
