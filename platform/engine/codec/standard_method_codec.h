#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/encodable_value.h"
#include "engine/engine_export.h"

namespace engine {

// One call on a method channel: the method's name and one argument (null when none).
class VEYRA_ENGINE_EXPORT MethodCall {
 public:
  explicit MethodCall(std::string method_name, EncodableValue arguments = EncodableValue())
      : _method_name(std::move(method_name)), _arguments(std::move(arguments)) {}

  const std::string& method_name() const { return _method_name; }
  // Never null; points at a null value when the call has no argument.
  const EncodableValue* arguments() const { return &_arguments; }

 private:
  std::string _method_name;
  EncodableValue _arguments;
};

// A decoded answer to a method call.
struct VEYRA_ENGINE_EXPORT MethodReply {
  enum class Kind { kSuccess, kError, kNotImplemented };

  Kind kind = Kind::kNotImplemented;
  EncodableValue result;                     // kSuccess
  std::string error_code;                    // kError
  std::optional<std::string> error_message;  // kError; none when it was sent as null
  EncodableValue error_details;              // kError
};

// The standard method codec over the standard message codec:
//   call     = the method name (a text value), then the argument value;
//   success  = byte 0, then the result value;
//   error    = byte 1, then the code (text), the message (text, or null when empty) and the
//              details (any value);
//   not implemented = the empty message (also what a channel without a handler answers).
// Alignment of float64 and typed lists counts from the first byte of the whole message.
class VEYRA_ENGINE_EXPORT StandardMethodCodec {
 public:
  static const StandardMethodCodec& GetInstance();

  std::vector<std::uint8_t> EncodeMethodCall(const MethodCall& call) const;
  // Throws CodecException unless the bytes are a text name followed by one value and nothing
  // else.
  MethodCall DecodeMethodCall(const std::uint8_t* data, std::size_t size) const;

  std::vector<std::uint8_t> EncodeSuccessEnvelope(
      const EncodableValue& result = EncodableValue()) const;
  std::vector<std::uint8_t> EncodeErrorEnvelope(
      const std::string& code, const std::string& message = std::string(),
      const EncodableValue& details = EncodableValue()) const;

  // The empty message is kNotImplemented. Throws CodecException for anything that is not one
  // of the three envelopes exactly.
  MethodReply DecodeEnvelope(const std::uint8_t* data, std::size_t size) const;
};

}  // namespace engine
