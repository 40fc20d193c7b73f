#include "raw_answer_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "loopback_socket.h"

namespace fault_test {

RawAnswerServer::RawAnswerServer(std::string answer, std::string endlessly,
                                 std::chrono::milliseconds pause)
    : _answer(std::move(answer)), _endlessly(std::move(endlessly)), _pause(pause) {
  if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  _listener = loopback_socket::listenOnFreePort(_port);
  _thread = std::thread([this] { run(); });
}

RawAnswerServer::~RawAnswerServer() {
  if (::write(_wake[1], "x", 1) < 0) {
  }
  _thread.join();
  ::close(_listener);
  ::close(_wake[0]);
  ::close(_wake[1]);
}

std::string RawAnswerServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

void RawAnswerServer::run() {
  for (;;) {
    if (!loopback_socket::waitFor(_listener, POLLIN, _wake[0])) return;
    const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) continue;
    if (loopback_socket::readRequestHead(connection, _wake[0]) &&
        loopback_socket::sendAll(connection, _answer.data(), _answer.size(), _wake[0])) {
      _written += static_cast<long long>(_answer.size());
      ++_answered;
      while (!_endlessly.empty() &&
             loopback_socket::sendAll(connection, _endlessly.data(), _endlessly.size(), _wake[0])) {
        _written += static_cast<long long>(_endlessly.size());
        // The pause ends early when the server stops.
        pollfd wake{_wake[0], POLLIN, 0};
        if (_pause.count() > 0 && ::poll(&wake, 1, static_cast<int>(_pause.count())) > 0) break;
      }
    }
    // The request was read whole (it has no body), so the connection ends with its last byte
    // sent rather than reset.
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
    ++_ended;
  }
}

}  // namespace fault_test
