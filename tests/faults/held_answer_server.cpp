/*
 * The accept loop gives each connection a thread, which takes the next index under the mutex,
 * sends the head and first body bytes, then waits on the condition variable. Both release() and
 * the destructor change the awaited state and wake every waiter, as each waits for its own index.
 * Sending happens outside the lock, so one slow client delays no other answer.
 */
#include "held_answer_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "loopback_socket.h"

namespace fault_test {

HeldAnswerServer::HeldAnswerServer(std::vector<std::string> bodies, std::size_t holdAt)
    : _bodies(std::move(bodies)), _holdAt(holdAt) {
  _loop.serve([this] { run(); });
}

HeldAnswerServer::~HeldAnswerServer() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _changed.notify_all();
  // Goes before the joins, because run() appends to _connections without the lock.
  _loop.stop();
  for (std::thread& connection : _connections) connection.join();
}

std::string HeldAnswerServer::baseUrl() const { return _loop.baseUrl(); }

int HeldAnswerServer::requestCount() {
  std::lock_guard lock(_mutex);
  return _requests;
}

void HeldAnswerServer::release(int index) {
  {
    std::lock_guard lock(_mutex);
    // Kept in the set, so a release that precedes its request still counts.
    _released.insert(index);
  }
  _changed.notify_all();
}

void HeldAnswerServer::run() {
  for (int connection; (connection = _loop.accept()) >= 0;) {
    _connections.emplace_back([this, connection] {
      serve(connection);
      ::close(connection);
    });
  }
}

bool HeldAnswerServer::writeAll(int connection, const char* data, std::size_t size) {
  return loopback_socket::sendAll(connection, data, size, _loop.wake());
}

void HeldAnswerServer::serve(int connection) {
  if (!loopback_socket::readRequestHead(connection, _loop.wake())) return;
  int index = 0;
  {
    std::lock_guard lock(_mutex);
    // A 404 takes an index too; a connection whose head cannot be read takes none.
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
  // With _holdAt 10 and a 4-byte body, all 4 bytes go out, yet the connection stays open until
  // released.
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
