#include "raw_answer_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "loopback_socket.h"

namespace fault_test {

RawAnswerServer::RawAnswerServer(std::string answer, std::string endlessly,
                                 std::chrono::milliseconds pause)
    : _answer(std::move(answer)), _endlessly(std::move(endlessly)), _pause(pause) {
  _loop.serve([this] { run(); });
}

RawAnswerServer::~RawAnswerServer() { _loop.stop(); }

std::string RawAnswerServer::baseUrl() const { return _loop.baseUrl(); }

void RawAnswerServer::run() {
  for (int connection; (connection = _loop.accept()) >= 0;) {
    if (loopback_socket::readRequestHead(connection, _loop.wake()) &&
        loopback_socket::sendAll(connection, _answer.data(), _answer.size(), _loop.wake())) {
      _written += static_cast<long long>(_answer.size());
      ++_answered;
      while (!_endlessly.empty() && loopback_socket::sendAll(connection, _endlessly.data(),
                                                             _endlessly.size(), _loop.wake())) {
        _written += static_cast<long long>(_endlessly.size());
        // The pause ends early when the server stops.
        if (_pause.count() > 0 && !loopback_socket::sleepFor(_pause, _loop.wake())) break;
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
