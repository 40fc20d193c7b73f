// Feeds arbitrary bytes to the standard codec's decoders: a message, a method call and a
// method-call answer. Whatever decodes must encode back to bytes that decode to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/codec/standard_message_codec.h"
#include "engine/codec/standard_method_codec.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void RoundTripMessage(const std::uint8_t* data, std::size_t size) {
  const auto& codec = engine::StandardMessageCodec::GetInstance();
  engine::EncodableValue value;
  try {
    value = codec.DecodeMessage(data, size);
  } catch (const engine::CodecException&) {
    return;
  }
  const auto encoded = codec.EncodeMessage(value);
  Check(codec.DecodeMessage(encoded) == value);
}

void RoundTripCall(const std::uint8_t* data, std::size_t size) {
  const auto& codec = engine::StandardMethodCodec::GetInstance();
  try {
    const engine::MethodCall call = codec.DecodeMethodCall(data, size);
    const auto encoded = codec.EncodeMethodCall(call);
    const engine::MethodCall again = codec.DecodeMethodCall(encoded.data(), encoded.size());
    Check(again.method_name() == call.method_name());
    Check(*again.arguments() == *call.arguments());
  } catch (const engine::CodecException&) {
  }
}

void DecodeEnvelope(const std::uint8_t* data, std::size_t size) {
  try {
    engine::StandardMethodCodec::GetInstance().DecodeEnvelope(data, size);
  } catch (const engine::CodecException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RoundTripMessage(data, size);
  RoundTripCall(data, size);
  DecodeEnvelope(data, size);
  return 0;
}
