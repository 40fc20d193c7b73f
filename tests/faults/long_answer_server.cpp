#include "long_answer_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "loopback_socket.h"

namespace fault_test {

using loopback_socket::waitFor;

namespace {

constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

LongAnswerServer::LongAnswerServer(std::int64_t bodyBytes, Framing framing)
    : _bodyBytes(bodyBytes), _framing(framing) {
  if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  _listener = loopback_socket::listenOnFreePort(_port);
  _thread = std::thread([this] { run(); });
}

LongAnswerServer::~LongAnswerServer() {
  _stop = true;
  if (::write(_wake[1], "x", 1) < 0) {
  }
  _thread.join();
  ::close(_listener);
  ::close(_wake[0]);
  ::close(_wake[1]);
}

std::string LongAnswerServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(_port);
}

bool LongAnswerServer::waitForEndedConnection(std::chrono::milliseconds bound) {
  std::unique_lock lock(_mutex);
  return _ended.wait_for(lock, bound, [this] { return _endedConnections > 0; });
}

void LongAnswerServer::run() {
  while (!_stop) {
    if (!waitFor(_listener, POLLIN, _wake[0])) return;
    const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) continue;
    serve(connection);
    ::close(connection);
    {
      std::lock_guard lock(_mutex);
      ++_endedConnections;
    }
    _ended.notify_all();
  }
}

bool LongAnswerServer::writeAll(int connection, const char* data, std::size_t size) {
  return loopback_socket::sendAll(connection, data, size, _wake[0]);
}

void LongAnswerServer::serve(int connection) {
  if (!loopback_socket::readRequestHead(connection, _wake[0])) return;
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  head += _framing == Framing::announced
              ? "Content-Length: " + std::to_string(_bodyBytes) + "\r\n\r\n"
              : std::string("Transfer-Encoding: chunked\r\n\r\n");
  if (!writeAll(connection, head.data(), head.size())) return;

  // A JSON text that never ends: blanks after its opening quote.
  std::vector<char> piece(kPiece, ' ');
  piece[0] = '"';
  std::int64_t left = _bodyBytes;
  while (left > 0) {
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece));
    if (_framing == Framing::chunked) {
      char line[32];
      const int length = std::snprintf(line, sizeof line, "%zx\r\n", size);
      if (!writeAll(connection, line, static_cast<std::size_t>(length))) return;
    }
    if (!writeAll(connection, piece.data(), size)) return;
    if (_framing == Framing::chunked && !writeAll(connection, "\r\n", 2)) return;
    _written += static_cast<std::int64_t>(size);
    left -= static_cast<std::int64_t>(size);
    piece[0] = ' ';
  }
  if (_framing == Framing::chunked && !writeAll(connection, "0\r\n\r\n", 5)) return;
  ++_whole;
}

}  // namespace fault_test
