#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link_timing.h"
#include "podsim_wire.h"

namespace podsim {

// Why a link ended for good.
enum class LinkFailure {
  Lost,         // an established link was closed by the other side or broke
  Unreachable,  // no connection or no answer to the hello
};

// What a link reports, always on the links' shared network thread.
class PodLinkEvents {
 public:
  virtual void onLinkReady(const Json& welcome) = 0;
  virtual void onLinkRefused(const std::string& reason) = 0;
  // A retry is about to be made (only with PodLinkOptions::reconnectAttempts > 0).
  virtual void onLinkRetrying(int attempt, LinkFailure failure) {}
  virtual void onLinkDown(LinkFailure failure) = 0;
  virtual void onLinkCommand(const Json& command) = 0;

 protected:
  ~PodLinkEvents() = default;
};

struct PodLinkOptions {
  int reconnectAttempts = 0;
  std::chrono::milliseconds reconnectDelay = kReconnectDelay;
  std::chrono::milliseconds connectTimeout = kConnectTimeout;
  // Calls queued beyond this many bytes are dropped rather than held.
  std::size_t maxQueuedBytes = 64u * 1024u * 1024u;
};

// The client side of a connection to the pod simulator: it connects, says hello, waits for the
// answer, then reads commands and writes queued calls; callers never block on the network.
// Every link of the process is served by one shared network thread that polls them all, so a
// hundred phones cost no hundred threads; a link's events are reported there, one at a time.
// close() waits for an event in progress, after which no event is reported.
class PodLink {
 public:
  PodLink(PodLinkEvents& events, PodLinkOptions options = {});
  ~PodLink();
  PodLink(const PodLink&) = delete;
  PodLink& operator=(const PodLink&) = delete;

  // Starts connecting (closing a previous connection first).
  void open(std::string host, std::uint16_t port, Json hello);
  // Queues a message; it is written once the link is ready. Safe from any thread.
  void send(const Json& message);
  void close();

  struct Connection;

 private:
  PodLinkEvents& _events;
  PodLinkOptions _options;
  std::shared_ptr<Connection> _connection;  // guarded by the network thread's lock
};

}  // namespace podsim
