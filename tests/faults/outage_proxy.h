#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fault_test {

// A loopback relay in front of a service that can make the service vanish in the middle of a
// request: once armed with a bit of request text, the first request that carries it makes the
// relay reset every open connection and stop listening, as a crashed or unplugged service
// would. restore() brings the service back on the same port.
class OutageProxy {
 public:
  explicit OutageProxy(std::uint16_t targetPort);
  ~OutageProxy();
  OutageProxy(const OutageProxy&) = delete;
  OutageProxy& operator=(const OutageProxy&) = delete;

  std::uint16_t port() const { return _port; }
  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;

  // The next request whose bytes contain `text` (a path, say) is never delivered: the service
  // goes away at that moment.
  void cutOn(const std::string& text);
  void restore();
  // Outages so far, and whether the service is away now.
  int outages() const { return _outages.load(); }
  bool down() const { return _down.load(); }
  // How many requests that reached the service carried `text` in their request line.
  int delivered(const std::string& text) const;

 private:
  void listen();
  void run();

  std::uint16_t _targetPort;
  std::uint16_t _port = 0;
  int _listener = -1;
  int _wake[2] = {-1, -1};
  mutable std::mutex _mutex;
  std::string _trigger;
  std::vector<std::string> _requestLines;  // of the requests passed on, in order
  std::atomic<int> _outages{0};
  std::atomic<bool> _down{false};
  std::atomic<bool> _stop{false};
  std::thread _thread;
};

}  // namespace fault_test
