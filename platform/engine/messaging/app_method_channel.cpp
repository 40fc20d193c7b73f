/*
 * Bridges the messenger's callbacks and QCoro coroutines in both directions. An outgoing call
 * sends its encoded bytes and suspends on a shared PendingReply; the reply callback fills that and
 * resumes the caller, and the decoded envelope becomes a return value or an exception. For an
 * incoming call, Answer awaits the handler's coroutine and turns its value or exception into a
 * MethodResult answer.
 */
#include "engine/messaging/app_method_channel.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "engine/codec/standard_message_codec.h"

namespace engine {

namespace {

// The answer to one call, filled on the GUI thread by the messenger's reply.
struct PendingReply {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::coroutine_handle<> waiter;
};

class ReplyAwaiter {
 public:
  explicit ReplyAwaiter(std::shared_ptr<PendingReply> pending) : _pending(std::move(pending)) {}

  bool await_ready() const noexcept { return _pending->bytes.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { _pending->waiter = waiter; }
  // Moves the bytes out, so one reply can be awaited once.
  std::vector<std::uint8_t> await_resume() { return std::move(*_pending->bytes); }

 private:
  std::shared_ptr<PendingReply> _pending;
};

// Parameters are taken by value because the coroutine frame must own them: the caller's references
// may end at the first suspension, and a lambda handler keeps its captures inside the handler
// object.
QCoro::Task<> Answer(AppMethodChannel::CallHandler handler, MethodCall call,
                     std::unique_ptr<MethodResult> result) {
  // The two specific types are caught before std::exception, a base of both that would otherwise
  // take them.
  try {
    EncodableValue value = co_await handler(std::move(call));
    result->Success(value);
  } catch (const PlatformException& error) {
    result->Error(error.code(), error.message().value_or(std::string()), error.details());
  } catch (const MissingPluginException&) {
    result->NotImplemented();
  } catch (const std::exception& error) {
    result->Error("error", error.what());
  } catch (...) {
    result->Error("error", "unknown error");
  }
}

}  // namespace

AppMethodChannel::AppMethodChannel(BinaryMessenger* messenger, std::string name)
    : _messenger(messenger), _channel(messenger, std::move(name)) {}

QCoro::Task<EncodableValue> AppMethodChannel::invokeMethod(std::string method,
                                                           EncodableValue arguments) const {
  // Copied before the suspension so that nothing after co_await touches this channel object, which
  // may be gone by then.
  const std::string channel = _channel.name();
  const auto message =
      StandardMethodCodec::GetInstance().EncodeMethodCall(MethodCall(method, std::move(arguments)));
  auto pending = std::make_shared<PendingReply>();
  _messenger->Send(channel, message.data(), message.size(),
                   [pending](const std::uint8_t* data, std::size_t size) {
                     pending->bytes.emplace(data, data + size);
                     // The bytes are stored first because resume() runs the caller right here.
                     // With no waiter yet, await_ready finds them later.
                     if (auto waiter = std::exchange(pending->waiter, nullptr)) waiter.resume();
                   });
  const std::vector<std::uint8_t> bytes = co_await ReplyAwaiter(pending);

  MethodReply reply = StandardMethodCodec::GetInstance().DecodeEnvelope(bytes.data(), bytes.size());
  switch (reply.kind) {
    case MethodReply::Kind::kSuccess:
      co_return std::move(reply.result);
    case MethodReply::Kind::kError:
      throw PlatformException(std::move(reply.error_code), std::move(reply.error_message),
                              std::move(reply.error_details));
    case MethodReply::Kind::kNotImplemented:
      break;
  }
  throw MissingPluginException("No implementation found for method " + method + " on channel " +
                               channel);
}

void AppMethodChannel::setMethodCallHandler(CallHandler handler) const {
  // An empty handler is passed on as nullptr; wrapped in the lambda below it would count as a
  // handler.
  if (!handler) {
    _channel.SetMethodCallHandler(nullptr);
    return;
  }
  _channel.SetMethodCallHandler(
      [handler = std::move(handler)](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        // Runs until the handler's first suspension; the rest continues on the event loop.
        Answer(handler, call, std::move(result));
      });
}

}  // namespace engine
