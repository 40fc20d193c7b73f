/*
 * Plays back one prepared body to each connection it accepts. The constructor regroups the runs,
 * totals their bytes and then starts the accepting thread, whose run() hands each connection to
 * serveAndClose(). From there serve() gathers the runs into a buffer and sends it piece by piece
 * through writeBody(). Every wait on a socket or pause also watches the listener's wake pipe, so
 * stopping the listener ends answers that are still under way.
 */
#include "long_answer_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "loopback_socket.h"

namespace fault_test {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// The same body with each short text repeated into a longer one, so that the writer copies it
// a few kilobytes at a time.
LongAnswerServer::Body widened(LongAnswerServer::Body body) {
  constexpr std::size_t kUnit = 4096;
  LongAnswerServer::Body wide;
  for (LongAnswerServer::Run& run : body) {
    // The max only keeps an empty text from dividing by zero. For endlessText(10000), the 9999
    // blanks become 2 runs of a 4096-blank unit plus 1807 single blanks.
    const auto copies =
        static_cast<std::int64_t>(kUnit / std::max<std::size_t>(run.text.size(), 1));
    // Kept as it is when there is nothing to repeat, when the text is over 2048 bytes so that two
    // copies don't fit a unit, or when the repeats don't fill one unit.
    if (run.text.empty() || copies < 2 || run.times < copies) {
      wide.push_back(std::move(run));
      continue;
    }
    std::string unit;
    for (std::int64_t i = 0; i < copies; ++i) unit += run.text;
    wide.push_back({unit, run.times / copies});
    // The remainder follows its units, so the body keeps the same bytes in the same order.
    if (run.times % copies != 0) wide.push_back({run.text, run.times % copies});
  }
  return wide;
}

}  // namespace

LongAnswerServer::Body LongAnswerServer::endlessText(std::int64_t bytes) {
  // One byte gives the quote alone, since the run of blanks then has zero repeats.
  if (bytes <= 0) return {};
  return {{"\"", 1}, {" ", bytes - 1}};
}

LongAnswerServer::LongAnswerServer(Body body, Framing framing, Pace pace, Connections connections)
    : _body(widened(std::move(body))), _framing(framing), _pace(pace), _connections(connections) {
  // With a piece of 0 bytes the copy loop in serve() would never advance.
  _pace.piece = std::max<std::size_t>(_pace.piece, 1);
  for (const Run& run : _body) _bodyBytes += static_cast<std::int64_t>(run.text.size()) * run.times;
  // Started last, because the thread reads the body, its total and the pace set above.
  _loop.serve([this] { run(); });
}

LongAnswerServer::~LongAnswerServer() {
  _stop = true;
  // Joins the accepting thread first; after that nothing appends to _served, and the loop below
  // can walk it.
  _loop.stop();
  for (std::thread& served : _served) served.join();
}

std::string LongAnswerServer::baseUrl() const { return _loop.baseUrl(); }

bool LongAnswerServer::waitForEndedConnection(std::chrono::milliseconds bound) {
  std::unique_lock lock(_mutex);
  // Counts from the server's start, so a connection that ended before the call satisfies it at
  // once.
  return _ended.wait_for(lock, bound, [this] { return _endedConnections > 0; });
}

void LongAnswerServer::run() {
  for (int connection; !_stop && (connection = _loop.accept()) >= 0;) {
    if (_connections == Connections::allAtOnce) {
      _served.emplace_back([this, connection] { serveAndClose(connection); });
    } else {
      serveAndClose(connection);
    }
  }
}

void LongAnswerServer::serveAndClose(int connection) {
  // Whole and broken-off answers both count as ended, and the count rises only after the close.
  serve(connection);
  ::close(connection);
  {
    std::lock_guard lock(_mutex);
    ++_endedConnections;
  }
  _ended.notify_all();
}

bool LongAnswerServer::writeAll(int connection, const char* data, std::size_t size) {
  return loopback_socket::sendAll(connection, data, size, _loop.wake());
}

// One piece of the body, in a chunk of its own when chunked, then the pause when asked for.
bool LongAnswerServer::writeBody(int connection, const char* data, std::size_t size,
                                 bool pauseAfter) {
  if (_framing == Framing::chunked) {
    char line[32];
    // The chunk's size line is in hexadecimal: 65536 bytes give "10000". A size of 0 would end the
    // body, so callers pass at least one byte.
    const int length = std::snprintf(line, sizeof line, "%zx\r\n", size);
    if (!writeAll(connection, line, static_cast<std::size_t>(length))) return false;
  }
  if (!writeAll(connection, data, size)) return false;
  if (_framing == Framing::chunked && !writeAll(connection, "\r\n", 2)) return false;
  // Counts body bytes only, without chunk framing, and only once the piece is fully sent.
  _written += static_cast<std::int64_t>(size);
  return !pauseAfter || loopback_socket::sleepFor(_pace.pause, _loop.wake());
}

void LongAnswerServer::serve(int connection) {
  if (!loopback_socket::readRequestHead(connection, _loop.wake())) return;
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  head += _framing == Framing::announced
              ? "Content-Length: " + std::to_string(_bodyBytes) + "\r\n\r\n"
              : std::string("Transfer-Encoding: chunked\r\n\r\n");
  if (!writeAll(connection, head.data(), head.size())) return;

  // The body in pieces: as large as the buffer during the burst or without a pause, else of the
  // pace's size with a pause after each.
  const bool paced = _pace.pause.count() > 0;
  std::int64_t sent = 0;
  const auto nextPiece = [&]() -> std::size_t {
    // With a burst of 100000 and paced pieces of 10, the sizes are 65536, 34464, then 10 each, so
    // the pace starts exactly where the burst ends.
    if (sent >= _pace.burst) return paced ? _pace.piece : kPiece;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kPiece), _pace.burst - sent));
  };
  std::vector<char> piece(std::max(kPiece, _pace.piece));
  std::size_t pieceSize = nextPiece();
  std::size_t filled = 0;
  const auto writePiece = [&] {
    // Judged before `sent` grows, so the last piece of the burst has no pause after it.
    const bool pauseAfter = paced && sent >= _pace.burst;
    if (!writeBody(connection, piece.data(), filled, pauseAfter)) return false;
    sent += static_cast<std::int64_t>(filled);
    filled = 0;
    // Changed only while the buffer is empty, which keeps `filled` from exceeding it and the
    // unsigned subtraction below from wrapping.
    pieceSize = nextPiece();
    return true;
  };
  for (const Run& run : _body) {
    for (std::int64_t time = 0; time < run.times; ++time) {
      const char* text = run.text.data();
      std::size_t left = run.text.size();
      while (left > 0) {
        const std::size_t size = std::min(left, pieceSize - filled);
        std::memcpy(piece.data() + filled, text, size);
        filled += size;
        text += size;
        left -= size;
        if (filled == pieceSize && !writePiece()) return;
      }
    }
  }
  if (filled > 0 && !writePiece()) return;
  if (_framing == Framing::chunked && !writeAll(connection, "0\r\n\r\n", 5)) return;
  // Reached only when every write succeeded, the closing chunk included.
  ++_whole;
}

}  // namespace fault_test
