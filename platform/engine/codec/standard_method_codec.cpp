/*
 * Frames method calls and their replies as sequences of standard codec values. Each message uses a
 * single writer or reader from its first byte to its last, so alignment spans the whole message
 * rather than restarting per value. Decoders check the types they need and then require the end of
 * the data.
 */
#include "engine/codec/standard_method_codec.h"

#include "engine/codec/byte_stream.h"

namespace engine {

namespace {

using codec_detail::ByteReader;
using codec_detail::ByteWriter;

constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;

}  // namespace

const StandardMethodCodec& StandardMethodCodec::GetInstance() {
  static const StandardMethodCodec instance;
  return instance;
}

// Encoding the two values separately and joining them would misplace padding. With the name "ping"
// occupying offsets 0 to 5, a float64 argument has its tag at 6, one zero at 7 and its number at
// 8.
std::vector<std::uint8_t> StandardMethodCodec::EncodeMethodCall(const MethodCall& call) const {
  std::vector<std::uint8_t> out;
  ByteWriter writer(out);
  codec_detail::WriteValue(writer, EncodableValue(call.method_name()));
  codec_detail::WriteValue(writer, *call.arguments());
  return out;
}

MethodCall StandardMethodCodec::DecodeMethodCall(const std::uint8_t* data, std::size_t size) const {
  ByteReader reader(data, size);
  EncodableValue name = codec_detail::ReadValue(reader);
  // The pointer refers into name, so name must outlive the final move of its text into the call.
  auto* text = std::get_if<std::string>(&name);
  if (text == nullptr) throw CodecException();
  EncodableValue arguments = codec_detail::ReadValue(reader);
  if (!reader.AtEnd()) throw CodecException();
  return MethodCall(std::move(*text), std::move(arguments));
}

std::vector<std::uint8_t> StandardMethodCodec::EncodeSuccessEnvelope(
    const EncodableValue& result) const {
  std::vector<std::uint8_t> out;
  ByteWriter writer(out);
  // This byte shifts the result: a float64 has its tag at offset 1 and its number at 8.
  writer.WriteByte(kSuccessEnvelope);
  codec_detail::WriteValue(writer, result);
  return out;
}

std::vector<std::uint8_t> StandardMethodCodec::EncodeErrorEnvelope(
    const std::string& code, const std::string& message, const EncodableValue& details) const {
  std::vector<std::uint8_t> out;
  ByteWriter writer(out);
  writer.WriteByte(kErrorEnvelope);
  codec_detail::WriteValue(writer, EncodableValue(code));
  // An empty message is sent as null, so it decodes to an absent error_message, not to an empty
  // string.
  codec_detail::WriteValue(writer, message.empty() ? EncodableValue() : EncodableValue(message));
  codec_detail::WriteValue(writer, details);
  return out;
}

MethodReply StandardMethodCodec::DecodeEnvelope(const std::uint8_t* data, std::size_t size) const {
  MethodReply reply;
  if (size == 0) return reply;  // not implemented
  ByteReader reader(data, size);
  const std::uint8_t kind = reader.ReadByte();
  if (kind == kSuccessEnvelope) {
    reply.kind = MethodReply::Kind::kSuccess;
    reply.result = codec_detail::ReadValue(reader);
  } else if (kind == kErrorEnvelope) {
    reply.kind = MethodReply::Kind::kError;
    EncodableValue code = codec_detail::ReadValue(reader);
    EncodableValue message = codec_detail::ReadValue(reader);
    auto* codeText = std::get_if<std::string>(&code);
    auto* messageText = std::get_if<std::string>(&message);
    // A null message is legitimate, but a number or list there is not; the code must always be
    // text.
    if (codeText == nullptr || (messageText == nullptr && !message.IsNull())) {
      throw CodecException();
    }
    reply.error_code = std::move(*codeText);
    if (messageText != nullptr) reply.error_message = std::move(*messageText);
    reply.error_details = codec_detail::ReadValue(reader);
  } else {
    throw CodecException();
  }
  if (!reader.AtEnd()) throw CodecException();
  return reply;
}

}  // namespace engine
