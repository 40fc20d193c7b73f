/*
 * Translates between method calls and the messenger's raw bytes. InvokeMethod encodes a call, and
 * Complete decodes the answer into the caller's MethodResult. Incoming bytes are decoded and
 * passed to the handler with a ReplyResult, which encodes the answer it is given and calls the
 * messenger's reply. An empty message means "not implemented" in both directions.
 */
#include "engine/messaging/method_channel.h"

#include "engine/codec/standard_message_codec.h"

namespace engine {

namespace {

// The result handed to a handler: encodes its answer into the messenger's reply.
class ReplyResult : public MethodResult {
 public:
  explicit ReplyResult(BinaryReply reply) : _reply(std::move(reply)) {}

 protected:
  void SuccessInternal(const EncodableValue& result) override {
    Answer([&] { return Codec().EncodeSuccessEnvelope(result); });
  }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const EncodableValue& details) override {
    Answer([&] { return Codec().EncodeErrorEnvelope(code, message, details); });
  }
  void NotImplementedInternal() override {
    Answer([] { return std::vector<std::uint8_t>(); });
  }

 private:
  static const StandardMethodCodec& Codec() { return StandardMethodCodec::GetInstance(); }

  template <typename Encode>
  void Answer(Encode encode) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = encode();
    } catch (const std::exception& error) {
      // A value too deep or too large for the format still gets its one answer.
      bytes = Codec().EncodeErrorEnvelope("channel-error", error.what());
    }
    BinaryReply reply = std::move(_reply);
    reply(bytes.data(), bytes.size());
  }

  // Destroying this uncalled is how a dropped result gets answered: the messenger then sends the
  // empty message.
  BinaryReply _reply;
};

void Complete(MethodResult& result, const std::uint8_t* data, std::size_t size) {
  MethodReply reply;
  // Covers the decoding alone, so an exception from the result's own callbacks is not taken for a
  // corrupt answer.
  try {
    reply = StandardMethodCodec::GetInstance().DecodeEnvelope(data, size);
  } catch (const CodecException& error) {
    result.Error("channel-error", error.what());
    return;
  }
  switch (reply.kind) {
    case MethodReply::Kind::kSuccess:
      result.Success(reply.result);
      break;
    case MethodReply::Kind::kError:
      // The result is given a plain string, so an absent message arrives as an empty one.
      result.Error(reply.error_code, reply.error_message.value_or(std::string()),
                   reply.error_details);
      break;
    case MethodReply::Kind::kNotImplemented:
      result.NotImplemented();
      break;
  }
}

}  // namespace

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name)
    : _messenger(messenger), _name(std::move(name)) {}

void MethodChannel::InvokeMethod(const std::string& method,
                                 std::unique_ptr<EncodableValue> arguments,
                                 std::unique_ptr<MethodResult> result) const {
  const MethodCall call(method, arguments ? std::move(*arguments) : EncodableValue());
  const auto message = StandardMethodCodec::GetInstance().EncodeMethodCall(call);
  if (!result) {
    _messenger->Send(_name, message.data(), message.size());
    return;
  }
  // std::function needs a copyable callable, which a captured unique_ptr would prevent.
  std::shared_ptr<MethodResult> shared(std::move(result));
  _messenger->Send(
      _name, message.data(), message.size(),
      [shared](const std::uint8_t* data, std::size_t size) { Complete(*shared, data, size); });
}

void MethodChannel::SetMethodCallHandler(MethodCallHandler handler) const {
  if (!handler) {
    _messenger->SetMessageHandler(_name, nullptr);
    return;
  }
  _messenger->SetMessageHandler(
      _name, [handler = std::move(handler)](const std::uint8_t* message, std::size_t size,
                                            BinaryReply reply) {
        // Filled inside the try but used after it, so a CodecException thrown by the handler is
        // not mistaken for an undecodable call.
        std::optional<MethodCall> call;
        try {
          call.emplace(StandardMethodCodec::GetInstance().DecodeMethodCall(message, size));
        } catch (const CodecException&) {
          reply(nullptr, 0);
          return;
        }
        // The call lives until the handler returns; one that answers later must copy what it needs
        // from it.
        handler(*call, std::make_unique<ReplyResult>(std::move(reply)));
      });
}

}  // namespace engine
