#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace fault_test {

// A loopback HTTP server that answers every request with the same bytes, written as they are
// given (its status line, head and body, whatever the head announces), and then closes the
// connection: an answer cut short, or one whose head says what its body is not, exactly as a
// test writes it.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer);
  ~RawAnswerServer();
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;
  // The requests answered so far.
  int answered() const { return _answered.load(); }

 private:
  void run();

  std::string _answer;
  int _listener = -1;
  int _wake[2] = {-1, -1};
  std::uint16_t _port = 0;
  std::atomic<int> _answered{0};
  std::thread _thread;
};

}  // namespace fault_test
