#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace fault_test {

// A loopback HTTP server that answers its requests, in the order they come, with the bodies it
// was given (a 404 once they are used up), each with its length announced. Every answer stops
// after its first `holdAt` body bytes until the test releases it, so that a test can hold
// downloads part-way and let them go on in the order it chooses, without timing. Each
// connection is served on a thread of its own; the destructor releases them all.
class HeldAnswerServer {
 public:
  HeldAnswerServer(std::vector<std::string> bodies, std::size_t holdAt);
  ~HeldAnswerServer();
  HeldAnswerServer(const HeldAnswerServer&) = delete;
  HeldAnswerServer& operator=(const HeldAnswerServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;
  // Requests received so far.
  int requestCount();
  // Lets the answer to request `index` (from 0) go on past its hold, now or once it is there.
  void release(int index);

 private:
  void run();
  void serve(int connection);
  bool writeAll(int connection, const char* data, std::size_t size);

  std::vector<std::string> _bodies;
  std::size_t _holdAt;
  std::mutex _mutex;
  std::condition_variable _changed;
  int _requests = 0;        // guarded by _mutex
  std::set<int> _released;  // guarded by _mutex
  bool _stop = false;       // guarded by _mutex
  std::vector<std::thread> _connections;
  loopback_socket::Listener _loop;  // last: its thread stops before the rest goes
};

}  // namespace fault_test
