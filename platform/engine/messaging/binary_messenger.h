#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_export.h"

namespace engine {

// Answers one message. The first call counts; later calls are ignored. A reply that is never
// called answers with the empty message once its last copy is gone. May be called from any
// thread; the answer reaches the sender on the GUI thread.
using BinaryReply = std::function<void(const std::uint8_t* reply, std::size_t size)>;

// Handles one message that arrived on a channel; runs on the GUI thread.
using BinaryMessageHandler =
    std::function<void(const std::uint8_t* message, std::size_t size, BinaryReply reply)>;

// One side's end of the engine's messenger: the platform side (the runner and the plug-ins) or
// the application side (the UI application). A message sent on one side reaches the handler
// that the other side set for the same channel name.
class VEYRA_ENGINE_EXPORT BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends a copy of the message from any thread. It is delivered on the GUI thread after the
  // event being handled, in the order of sending. Without a handler on the other side the
  // answer is the empty message. `reply`, when given, runs once on the GUI thread.
  virtual void Send(const std::string& channel, const std::uint8_t* message, std::size_t size,
                    BinaryReply reply = nullptr) const = 0;

  // One handler per channel name on this side; a new one replaces the old, none removes it.
  virtual void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

enum class MessengerSide { kPlatform, kApp };

// One answered message, as the trace hook sees it.
struct VEYRA_ENGINE_EXPORT MessageTraceRecord {
  MessengerSide sender = MessengerSide::kApp;
  std::string channel;
  std::vector<std::uint8_t> message;
  std::vector<std::uint8_t> reply;  // empty: not implemented, or no handler
  bool handled = false;             // the other side had a handler for the channel
};
using MessageTraceHook = std::function<void(const MessageTraceRecord&)>;

// The engine's messenger: the two sides and the queue between them. Needs a QCoreApplication;
// create and destroy it on the GUI thread. Destroying it drops messages and answers that have
// not been delivered yet.
class VEYRA_ENGINE_EXPORT MessengerHub {
 public:
  MessengerHub();
  ~MessengerHub();
  MessengerHub(const MessengerHub&) = delete;
  MessengerHub& operator=(const MessengerHub&) = delete;

  BinaryMessenger* platform();
  BinaryMessenger* app();

  // Tests turn this on to see every message with its answer, called on the GUI thread when the
  // answer is delivered. None turns it off.
  void SetTraceHook(MessageTraceHook hook);

  struct State;

 private:
  class Endpoint;
  std::shared_ptr<State> _state;
  std::unique_ptr<Endpoint> _platform;
  std::unique_ptr<Endpoint> _app;
};

}  // namespace engine
