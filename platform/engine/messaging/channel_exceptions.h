#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/codec/encodable_value.h"
#include "engine/engine_export.h"

namespace engine {

// An error answer of a method call (code, message and details as the other side sent them),
// raised where the UI application awaits the call. A handler of the UI application raises it to
// answer with an error.
class VEYRA_ENGINE_EXPORT PlatformException : public std::runtime_error {
 public:
  explicit PlatformException(std::string code, std::optional<std::string> message = std::nullopt,
                             EncodableValue details = EncodableValue());

  const std::string& code() const { return _code; }
  const std::optional<std::string>& message() const { return _message; }
  const EncodableValue& details() const { return _details; }

 private:
  std::string _code;
  std::optional<std::string> _message;
  EncodableValue _details;
};

// The other side answered "not implemented", or has no handler for the channel. A handler of
// the UI application raises it to answer "not implemented".
class VEYRA_ENGINE_EXPORT MissingPluginException : public std::runtime_error {
 public:
  explicit MissingPluginException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
