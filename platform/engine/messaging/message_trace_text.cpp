/*
 * Renders one trace record as a line by decoding its raw bytes with the standard method codec. The
 * call and the answer are decoded separately, so when one is undecodable the other still shows.
 */
#include "engine/messaging/message_trace_text.h"

#include "engine/codec/encodable_value_text.h"
#include "engine/codec/standard_message_codec.h"
#include "engine/codec/standard_method_codec.h"

namespace engine {

namespace {

std::string DescribeCall(const std::vector<std::uint8_t>& message) {
  try {
    const MethodCall call =
        StandardMethodCodec::GetInstance().DecodeMethodCall(message.data(), message.size());
    return call.method_name() + "(" + DescribeValue(*call.arguments()) + ")";
  } catch (const CodecException&) {
    return "(undecodable)";
  }
}

std::string DescribeReply(const MessageTraceRecord& record) {
  // Checked before decoding, because a missing handler and an unimplemented method both leave an
  // empty reply; the flag is what tells them apart.
  if (!record.handled) return "not implemented (no handler)";
  try {
    const MethodReply reply =
        StandardMethodCodec::GetInstance().DecodeEnvelope(record.reply.data(), record.reply.size());
    switch (reply.kind) {
      case MethodReply::Kind::kSuccess:
        return "success " + DescribeValue(reply.result);
      case MethodReply::Kind::kError:
        // An absent message is described as a default EncodableValue, which keeps it apart from an
        // empty string.
        return "error " + reply.error_code + " " +
               DescribeValue(reply.error_message ? EncodableValue(*reply.error_message)
                                                 : EncodableValue()) +
               " " + DescribeValue(reply.error_details);
      case MethodReply::Kind::kNotImplemented:
        break;
    }
    return "not implemented";
  } catch (const CodecException&) {
    return "(undecodable)";
  }
}

}  // namespace

std::string DescribeMethodTrace(const MessageTraceRecord& record) {
  const bool fromApp = record.sender == MessengerSide::kApp;
  return std::string(fromApp ? "app -> platform " : "platform -> app ") + record.channel + " " +
         DescribeCall(record.message) + " => " + DescribeReply(record);
}

}  // namespace engine
