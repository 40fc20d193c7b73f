/*
 * Gives socket calls that can be interrupted from another thread. The helpers poll their
 * descriptor together with a wake pipe before they touch it, and Listener owns that pipe, the
 * listening socket and the serving thread. The byte that stop() writes is not read back here, so
 * the pipe stays readable and ends later waits as well as current ones, in whichever thread they
 * run.
 */
#include "loopback_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace fault_test::loopback_socket {

int listenOnFreePort(std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so bind takes a free one and getsockname reports which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error("the loopback server cannot listen");
  }
  port = ntohs(address.sin_port);
  return listener;
}

bool waitFor(int fd, short events, int wake) {
  pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
  }
  // The wake pipe wins when both are ready. An error or hang-up on `fd` also counts as ready, and
  // the caller's next send or recv reports it.
  return (fds[1].revents & POLLIN) == 0;
}

bool sendAll(int connection, const char* data, std::size_t size, int wake) {
  while (size > 0) {
    if (!waitFor(connection, POLLOUT, wake)) return false;
    // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
    // kill the process.
    const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (sent <= 0) return false;  // the client went away
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool readRequestHead(int connection, int wake) {
  std::string request;
  char buffer[4096];
  // Searches all that was gathered, since the empty line may be split between two reads.
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (!waitFor(connection, POLLIN, wake)) return false;
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return false;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

bool sleepFor(std::chrono::milliseconds pause, int wake) {
  // On a timeout revents stays 0, which makes a full pause return true.
  pollfd fd{wake, POLLIN, 0};
  ::poll(&fd, 1, static_cast<int>(pause.count()));
  return (fd.revents & POLLIN) == 0;
}

Listener::Listener() {
  if (::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  _listener = listenOnFreePort(_port);
}

Listener::~Listener() {
  // The thread must be joined before the descriptors it polls are closed.
  stop();
  ::close(_listener);
  ::close(_wake[0]);
  ::close(_wake[1]);
}

void Listener::serve(std::function<void()> run) { _thread = std::thread(std::move(run)); }

void Listener::stop() {
  // Makes a second call harmless, such as the destructor's after an explicit stop().
  if (!_thread.joinable()) return;
  if (::write(_wake[1], "x", 1) < 0) {
  }
  _thread.join();
}

int Listener::accept() const {
  for (;;) {
    if (!waitFor(_listener, POLLIN, _wake[0])) return -1;
    // Non-blocking, so that a send takes what fits and returns to waitFor(), where the wake pipe
    // can end it.
    const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection >= 0) return connection;
  }
}

std::string Listener::baseUrl(const char* scheme) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(_port);
}

}  // namespace fault_test::loopback_socket
