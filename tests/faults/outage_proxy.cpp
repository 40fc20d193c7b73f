/*
 * Passes bytes between clients and a service on loopback from a single poll loop. Each accepted
 * client gets its own connection to the service, and what arrives at one end is sent to the other.
 * When a read from a client holds the text armed by cutOn(), run() drops that read, resets all
 * pairs and closes the listener; restore() then listens again and wakes the loop. The mutex covers
 * the armed text, the recorded request lines and the handover of the listener between the caller's
 * thread and the relay's.
 */
#include "outage_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fault_test {

namespace {

// Closes with a reset rather than an orderly end, as a dead peer's kernel answers.
void resetAndClose(int fd) {
  // Lingering switched on with a time of 0 makes close() discard unsent data and send a reset.
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // The relay's sockets are blocking, so a slow receiver holds up the whole loop here until it
    // takes the bytes.
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

OutageProxy::OutageProxy(std::uint16_t targetPort) : _targetPort(targetPort) {
  // Non-blocking, so that the loop in run() that drains the pipe stops when it is empty.
  if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  // Done before the thread starts: the port is known once the constructor returns, and a failure
  // throws with no thread to join.
  listen();
  _thread = std::thread([this] { run(); });
}

OutageProxy::~OutageProxy() {
  // Set before the wake byte is written, so the woken loop sees it and leaves.
  _stop = true;
  if (::write(_wake[1], "x", 1) < 0) {
  }
  _thread.join();
  if (_listener >= 0) ::close(_listener);
  ::close(_wake[0]);
  ::close(_wake[1]);
}

std::string OutageProxy::baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

void OutageProxy::listen() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets restore() bind the port again while connections closed earlier still linger in TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Still 0 on the first call, so the system picks a port; later calls find that port stored here
  // and take it again.
  address.sin_port = htons(_port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("the relay cannot listen on its port");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  _port = ntohs(address.sin_port);
  std::lock_guard lock(_mutex);
  _listener = fd;
}

void OutageProxy::cutOn(const std::string& text) {
  std::lock_guard lock(_mutex);
  // Replaces a text armed earlier; an empty one disarms the relay.
  _trigger = text;
}

int OutageProxy::delivered(const std::string& text) const {
  std::lock_guard lock(_mutex);
  int count = 0;
  // Adds 0 or 1, so a line counts once however often it holds the text.
  for (const std::string& line : _requestLines) count += line.find(text) != std::string::npos;
  return count;
}

void OutageProxy::restore() {
  if (!_down) return;
  listen();
  // Cleared only after listen() succeeded, so down() turns false when clients can connect again.
  _down = false;
  // The loop may be polling a list without the new listener; without this byte it could take up to
  // a second to notice.
  if (::write(_wake[1], "x", 1) < 0) {
  }
}

// One thread relays every connection: the client's side and the service's side of each pair.
void OutageProxy::run() {
  std::map<int, int> peer;  // each end of a pair to the other
  std::map<int, bool> fromClient;
  while (!_stop) {
    std::vector<pollfd> watched{{_wake[0], POLLIN, 0}};
    int listener;
    {
      std::lock_guard lock(_mutex);
      // Read afresh each round, because restore() sets it from another thread; it is -1 during an
      // outage and then left out of the poll.
      listener = _listener;
    }
    if (listener >= 0) watched.push_back({listener, POLLIN, 0});
    for (const auto& [fd, other] : peer) watched.push_back({fd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), 1000) <= 0) continue;

    for (const pollfd& entry : watched) {
      if (entry.revents == 0) continue;
      if (entry.fd == _wake[0]) {
        char drain[16];
        // Left unread, the bytes would make every later poll return at once.
        while (::read(_wake[0], drain, sizeof drain) > 0) {
        }
      } else if (entry.fd == listener) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int service = connectTo(_targetPort);
        if (service < 0) {
          resetAndClose(client);
          continue;
        }
        peer[client] = service;
        // Each pair is stored both ways, so either end finds the other and walking the keys meets
        // each descriptor once.
        peer[service] = client;
        fromClient[client] = true;
        fromClient[service] = false;
      } else if (peer.count(entry.fd) != 0) {
        const int other = peer[entry.fd];
        char buffer[65536];
        const ssize_t got = ::recv(entry.fd, buffer, sizeof buffer, 0);
        bool cut = false;
        if (got > 0 && fromClient[entry.fd]) {
          // For "GET /a HTTP/1.1" and its line end, the version is found at 6 and the line end at
          // 15, so the line is recorded. Bytes without a version give npos, which is never
          // smaller, and are only passed on.
          const std::string_view bytes(buffer, static_cast<std::size_t>(got));
          std::lock_guard lock(_mutex);
          if (!_trigger.empty() && bytes.find(_trigger) != std::string_view::npos) {
            // One arming causes one outage: the same request sent again after restore() goes
            // through.
            _trigger.clear();
            cut = true;
          } else if (bytes.find(" HTTP/1.") < bytes.find("\r\n")) {
            // A request's first bytes: its request line.
            _requestLines.emplace_back(bytes.substr(0, bytes.find("\r\n")));
          }
        }
        if (cut) {
          // The service is gone: every connection reset, nothing listens any more.
          for (const auto& [fd, ignored] : peer) resetAndClose(fd);
          peer.clear();
          fromClient.clear();
          {
            std::lock_guard lock(_mutex);
            ::close(_listener);
            _listener = -1;
          }
          // Set after the listener is closed, so a caller who sees down() knows that new
          // connections are refused.
          _down = true;
          ++_outages;
          break;
        }
        // The end of either side, or a failed send, ends the whole pair.
        if (got <= 0 || !sendAll(other, buffer, static_cast<std::size_t>(got))) {
          ::close(entry.fd);
          ::close(other);
          // Both numbers are forgotten at once, since the system may give them to the next
          // connections.
          peer.erase(entry.fd);
          peer.erase(other);
          fromClient.erase(entry.fd);
          fromClient.erase(other);
          break;  // the watched list is stale now
        }
      }
    }
  }
  for (const auto& [fd, ignored] : peer) ::close(fd);
}

}  // namespace fault_test
