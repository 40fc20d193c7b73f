/*
 * Carries messages between the two endpoints over one GUI-thread queue. Send copies the bytes and
 * posts a task; Deliver then finds the other side's handler and gives it a reply function backed
 * by a Responder. The answer goes back as a second task, which calls the trace hook and then the
 * sender's reply. Endpoints and responders hold State weakly, so they do nothing once it is gone.
 */
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/gui_queue.h"

namespace engine {

namespace {

int Index(MessengerSide side) { return side == MessengerSide::kPlatform ? 0 : 1; }

MessengerSide Other(MessengerSide side) {
  return side == MessengerSide::kPlatform ? MessengerSide::kApp : MessengerSide::kPlatform;
}

}  // namespace

struct MessengerHub::State {
  std::mutex mutex;
  // Indexed by the side that set the handler: platform 0, app 1. Shared pointers let a running
  // delivery keep its handler alive while that is replaced or removed.
  std::unordered_map<std::string, std::shared_ptr<const BinaryMessageHandler>> handlers[2];
  MessageTraceHook trace;
  detail::GuiQueue queue;

  // Returns with the lock released, so the handler may itself call SetMessageHandler, which takes
  // the same non-recursive mutex.
  std::shared_ptr<const BinaryMessageHandler> HandlerFor(MessengerSide side,
                                                         const std::string& channel) {
    std::lock_guard lock(mutex);
    auto& table = handlers[Index(side)];
    const auto found = table.find(channel);
    return found == table.end() ? nullptr : found->second;
  }

  MessageTraceHook Trace() {
    std::lock_guard lock(mutex);
    return trace;
  }
};

namespace {

// Answers one delivered message exactly once: with what the handler replied, or with the empty
// message when the handler let go of the reply without calling it.
class Responder {
 public:
  Responder(std::weak_ptr<MessengerHub::State> state, MessengerSide sender, std::string channel,
            std::shared_ptr<const std::vector<std::uint8_t>> message, BinaryReply reply)
      : _state(std::move(state)),
        _sender(sender),
        _channel(std::move(channel)),
        _message(std::move(message)),
        _reply(std::move(reply)) {}

  ~Responder() {
    if (!_answered.load()) Answer(nullptr, 0, _handled);
  }

  // Must be called before the reply function is handed out, since _handled is a plain bool that
  // the answering thread reads.
  void SetHandled() { _handled = true; }

  void Answer(const std::uint8_t* data, std::size_t size) { Answer(data, size, _handled); }

 private:
  void Answer(const std::uint8_t* data, std::size_t size, bool handled) {
    // The first caller wins, from whichever thread; it alone may move the members below.
    if (_answered.exchange(true)) return;
    auto state = _state.lock();
    if (!state) return;
    // The caller's buffer need not outlive this call, while the answer is delivered later. A null
    // pointer with size 0 gives an empty vector.
    std::vector<std::uint8_t> bytes(data, data + size);
    state->queue.Post([state, sender = _sender, channel = std::move(_channel),
                       message = std::move(_message), reply = std::move(_reply),
                       bytes = std::move(bytes), handled]() {
      if (const auto trace = state->Trace()) {
        trace(MessageTraceRecord{sender, channel, *message, bytes, handled});
      }
      if (!reply) return;
      try {
        reply(bytes.data(), bytes.size());
      } catch (...) {
        qWarning("engine: a reply callback on channel %s failed", channel.c_str());
      }
    });
  }

  std::weak_ptr<MessengerHub::State> _state;
  MessengerSide _sender;
  std::string _channel;
  std::shared_ptr<const std::vector<std::uint8_t>> _message;
  BinaryReply _reply;
  bool _handled = false;
  std::atomic<bool> _answered{false};
};

void Deliver(const std::shared_ptr<MessengerHub::State>& state, MessengerSide sender,
             const std::string& channel, std::shared_ptr<const std::vector<std::uint8_t>> message,
             BinaryReply reply) {
  // Looked up at delivery, so a handler set after Send but before this task runs still gets the
  // message.
  const auto handler = state->HandlerFor(Other(sender), channel);
  auto responder = std::make_shared<Responder>(state, sender, channel, message, std::move(reply));
  if (!handler) return;  // the responder answers with the empty message as it goes
  responder->SetHandled();
  BinaryReply answer = [responder](const std::uint8_t* data, std::size_t size) {
    responder->Answer(data, size);
  };
  // Leaves the reply function's copies as the sole owners, so that letting go of the last one
  // answers at once, not when Deliver returns.
  responder.reset();
  try {
    (*handler)(message->data(), message->size(), std::move(answer));
  } catch (...) {
    // Nothing escapes into the event loop; an unanswered call is answered as not implemented.
    qWarning("engine: the handler of channel %s failed", channel.c_str());
  }
}

}  // namespace

class MessengerHub::Endpoint : public BinaryMessenger {
 public:
  Endpoint(std::weak_ptr<State> state, MessengerSide side)
      : _state(std::move(state)), _side(side) {}

  void Send(const std::string& channel, const std::uint8_t* message, std::size_t size,
            BinaryReply reply) const override {
    auto state = _state.lock();
    if (!state) return;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(message, message + size);
    state->queue.Post([state, side = _side, channel, bytes = std::move(bytes),
                       reply = std::move(reply)]() mutable {
      Deliver(state, side, channel, std::move(bytes), std::move(reply));
    });
  }

  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override {
    auto state = _state.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    auto& table = state->handlers[Index(_side)];
    if (handler) {
      table[channel] = std::make_shared<const BinaryMessageHandler>(std::move(handler));
    } else {
      table.erase(channel);
    }
  }

 private:
  std::weak_ptr<State> _state;
  MessengerSide _side;
};

MessengerHub::MessengerHub()
    : _state(std::make_shared<State>()),
      _platform(std::make_unique<Endpoint>(_state, MessengerSide::kPlatform)),
      _app(std::make_unique<Endpoint>(_state, MessengerSide::kApp)) {}

MessengerHub::~MessengerHub() {
  // Pending tasks own State, which owns the queue; closing it breaks that loop. It comes before
  // the lock because dropped captures may call back into State. Clearing the handlers then frees
  // their captures even if something still holds State.
  _state->queue.Close();
  std::lock_guard lock(_state->mutex);
  for (auto& table : _state->handlers) table.clear();
}

BinaryMessenger* MessengerHub::platform() { return _platform.get(); }
BinaryMessenger* MessengerHub::app() { return _app.get(); }

void MessengerHub::SetTraceHook(MessageTraceHook hook) {
  std::lock_guard lock(_state->mutex);
  _state->trace = std::move(hook);
}

}  // namespace engine
