#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace fault_test {

// A loopback HTTP server whose every answer is a 200 with a body of `bodyBytes`, written from a
// small buffer as fast as the client takes it, so that an answer of hundreds of megabytes costs
// the test no memory. The length is announced in Content-Length, or the body comes in chunks
// with no length at all. A connection ends when the whole body is written or the client goes.
class LongAnswerServer {
 public:
  enum class Framing { announced, chunked };

  LongAnswerServer(std::int64_t bodyBytes, Framing framing);
  ~LongAnswerServer();
  LongAnswerServer(const LongAnswerServer&) = delete;
  LongAnswerServer& operator=(const LongAnswerServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;

  // Waits (at most `bound`, a hang guard) until a connection has ended; false when none did.
  bool waitForEndedConnection(std::chrono::milliseconds bound);
  // Body bytes written to the connections that ended, and how many of them got the whole body.
  std::int64_t bodyBytesWritten() const { return _written.load(); }
  int wholeAnswers() const { return _whole.load(); }

 private:
  void run();
  void serve(int connection);
  bool writeAll(int connection, const char* data, std::size_t size);

  std::int64_t _bodyBytes;
  Framing _framing;
  int _listener = -1;
  int _wake[2] = {-1, -1};
  std::uint16_t _port = 0;
  std::atomic<bool> _stop{false};
  std::atomic<std::int64_t> _written{0};
  std::atomic<int> _whole{0};
  std::mutex _mutex;
  std::condition_variable _ended;
  int _endedConnections = 0;  // guarded by _mutex
  std::thread _thread;
};

}  // namespace fault_test
