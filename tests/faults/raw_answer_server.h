#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "loopback_socket.h"

namespace fault_test {

// A loopback HTTP server that answers every request with the same bytes, written as they are
// given (its status line, head and body, whatever the head announces), and then closes the
// connection: an answer cut short, or one whose head says what its body is not, exactly as a
// test writes it. Or, given `endlessly`, it writes those bytes over and over after the answer's
// until the client goes (a head that never ends, say), with `pause` after each time, or as fast
// as the client takes them.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer, std::string endlessly = {},
                           std::chrono::milliseconds pause = std::chrono::milliseconds(0));
  ~RawAnswerServer();
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;
  // The requests answered so far.
  int answered() const { return _answered.load(); }
  // The bytes written so far, and the connections that ended (the client went, or the answer was
  // written whole).
  long long written() const { return _written.load(); }
  int ended() const { return _ended.load(); }

 private:
  void run();

  std::string _answer;
  std::string _endlessly;
  std::chrono::milliseconds _pause;
  std::atomic<int> _answered{0};
  std::atomic<long long> _written{0};
  std::atomic<int> _ended{0};
  loopback_socket::Listener _loop;  // last: its thread stops before the rest goes
};

}  // namespace fault_test
