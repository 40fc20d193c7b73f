#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_socket.h"

namespace fault_test {

// A loopback HTTP server whose every answer is a 200 with a body made of runs of repeated text,
// written from a small buffer as fast as the client takes it, so that an answer of hundreds of
// megabytes costs the test no memory. Or written at a pace: a byte at a time with a pause after
// each, as a server that keeps a connection alive without ever finishing its answer, or pieces
// with a pause after each, as a slow but steady link, either after a first burst at full speed.
// The length is announced in Content-Length, or the body comes in chunks with no length at all.
// A connection ends when the whole body is written or the client goes. Connections are served one
// after the other, or all at once (a thread each), as a server of many connections.
class LongAnswerServer {
 public:
  enum class Framing { announced, chunked };
  // `text` written `times` times over.
  struct Run {
    std::string text;
    std::int64_t times = 1;
  };
  using Body = std::vector<Run>;
  // How a body is written: its first `burst` bytes as fast as the client takes them, then pieces
  // of `piece` bytes with `pause` after each (no pause: all of it as fast as that).
  struct Pace {
    std::int64_t burst = 0;
    std::size_t piece = 1;
    std::chrono::milliseconds pause{0};
  };

  // A JSON text that never ends, `bytes` long: blanks after its opening quote.
  static Body endlessText(std::int64_t bytes);

  enum class Connections { oneAtATime, allAtOnce };

  LongAnswerServer(Body body, Framing framing, Pace pace,
                   Connections connections = Connections::oneAtATime);
  LongAnswerServer(Body body, Framing framing,
                   std::chrono::milliseconds pauseAfterEachByte = std::chrono::milliseconds(0))
      : LongAnswerServer(std::move(body), framing, Pace{0, 1, pauseAfterEachByte}) {}
  LongAnswerServer(std::int64_t bodyBytes, Framing framing)
      : LongAnswerServer(endlessText(bodyBytes), framing) {}
  ~LongAnswerServer();
  LongAnswerServer(const LongAnswerServer&) = delete;
  LongAnswerServer& operator=(const LongAnswerServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;
  std::int64_t bodyBytes() const { return _bodyBytes; }

  // Waits (at most `bound`, a hang guard) until a connection has ended; false when none did.
  bool waitForEndedConnection(std::chrono::milliseconds bound);
  // Body bytes written so far, and how many connections got the whole body.
  std::int64_t bodyBytesWritten() const { return _written.load(); }
  int wholeAnswers() const { return _whole.load(); }

 private:
  void run();
  void serve(int connection);
  // Serves `connection`, then closes it and counts it ended.
  void serveAndClose(int connection);
  bool writeAll(int connection, const char* data, std::size_t size);
  bool writeBody(int connection, const char* data, std::size_t size, bool pauseAfter);

  Body _body;
  std::int64_t _bodyBytes = 0;
  Framing _framing;
  Pace _pace;
  Connections _connections;
  std::atomic<bool> _stop{false};
  std::atomic<std::int64_t> _written{0};
  std::atomic<int> _whole{0};
  std::mutex _mutex;
  std::condition_variable _ended;
  int _endedConnections = 0;         // guarded by _mutex
  std::vector<std::thread> _served;  // all at once: one a connection (the accepting thread's)
  loopback_socket::Listener _loop;   // last: its thread stops before the rest goes
};

}  // namespace fault_test
