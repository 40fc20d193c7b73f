#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "podsim_wire.h"
#include "wakeup.h"

namespace podsim {

// Why a link ended for good.
enum class LinkFailure {
  Lost,         // an established link was closed by the other side or broke
  Unreachable,  // no connection or no answer to the hello
};

// What a link reports, always on its own network thread.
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
  std::chrono::milliseconds reconnectDelay{200};
  std::chrono::milliseconds connectTimeout{3000};
  // Calls queued beyond this many bytes are dropped rather than held.
  std::size_t maxQueuedBytes = 64u * 1024u * 1024u;
};

// The client side of a connection to the pod simulator. One network thread connects, says
// hello, waits for the answer, then reads commands and writes queued calls; callers never
// block on the network. close() joins the thread, after which no event is reported.
class PodLink {
 public:
  PodLink(PodLinkEvents& events, PodLinkOptions options = {});
  ~PodLink();
  PodLink(const PodLink&) = delete;
  PodLink& operator=(const PodLink&) = delete;

  // Starts the network thread (closing a previous one first).
  void open(std::string host, std::uint16_t port, Json hello);
  // Queues a message; it is written once the link is ready. Safe from any thread.
  void send(const Json& message);
  void close();

 private:
  enum class Outcome { Stopped, Refused, Lost, Unreachable };

  void run(std::string host, std::uint16_t port, std::string hello);
  Outcome connectOnce(const std::string& host, std::uint16_t port, const std::string& hello);
  int connectSocket(const std::string& host, std::uint16_t port,
                    std::chrono::steady_clock::time_point deadline);
  Outcome serve(int fd);
  bool waitBeforeRetry();
  bool stopping();

  PodLinkEvents& _events;
  PodLinkOptions _options;
  Wakeup _wakeup;
  std::thread _thread;

  std::mutex _mutex;
  std::condition_variable _changed;
  bool _stop = true;  // nothing is queued before open()
  std::deque<std::string> _queue;
  std::size_t _queuedBytes = 0;
};

}  // namespace podsim
