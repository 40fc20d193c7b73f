#include "held_answer_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "loopback_socket.h"

namespace fault_test {

using loopback_socket::waitFor;

HeldAnswerServer::HeldAnswerServer(std::vector<std::string> bodies, std::size_t holdAt)
    : _bodies(std::move(bodies)), _holdAt(holdAt) {
  if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  _listener = loopback_socket::listenOnFreePort(_port);
  _thread = std::thread([this] { run(); });
}

HeldAnswerServer::~HeldAnswerServer() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _changed.notify_all();
  if (::write(_wake[1], "x", 1) < 0) {
  }
  _thread.join();
  for (std::thread& connection : _connections) connection.join();
  ::close(_listener);
  ::close(_wake[0]);
  ::close(_wake[1]);
}

std::string HeldAnswerServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(_port);
}

int HeldAnswerServer::requestCount() {
  std::lock_guard lock(_mutex);
  return _requests;
}

void HeldAnswerServer::release(int index) {
  {
    std::lock_guard lock(_mutex);
    _released.insert(index);
  }
  _changed.notify_all();
}

void HeldAnswerServer::run() {
  for (;;) {
    if (!waitFor(_listener, POLLIN, _wake[0])) return;
    const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) continue;
    _connections.emplace_back([this, connection] {
      serve(connection);
      ::close(connection);
    });
  }
}

bool HeldAnswerServer::writeAll(int connection, const char* data, std::size_t size) {
  return loopback_socket::sendAll(connection, data, size, _wake[0]);
}

void HeldAnswerServer::serve(int connection) {
  if (!loopback_socket::readRequestHead(connection, _wake[0])) return;
  int index = 0;
  {
    std::lock_guard lock(_mutex);
    index = _requests++;
  }
  if (index >= static_cast<int>(_bodies.size())) {
    const std::string notFound =
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    writeAll(connection, notFound.data(), notFound.size());
    return;
  }
  const std::string& body = _bodies[static_cast<std::size_t>(index)];
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  const std::size_t held = std::min(_holdAt, body.size());
  if (!writeAll(connection, head.data(), head.size()) || !writeAll(connection, body.data(), held)) {
    return;
  }
  {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return _stop || _released.count(index) > 0; });
    if (_stop) return;
  }
  writeAll(connection, body.data() + held, body.size() - held);
}

}  // namespace fault_test
