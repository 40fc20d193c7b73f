#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// The socket work of the small loopback HTTP servers of the fault tests. Every wait also ends
// when the server's wake pipe (`wake`, its reading end) is written, which is how a server
// stops.
namespace fault_test::loopback_socket {

// A socket listening on 127.0.0.1 on a free port, which is stored in `port`. Throws
// std::runtime_error.
int listenOnFreePort(std::uint16_t& port);
// Waits until `fd` is ready for `events` or the wake pipe is written; false on the latter.
bool waitFor(int fd, short events, int wake);
// Sends all of `data`; false when the client went away or the wake pipe was written.
bool sendAll(int connection, const char* data, std::size_t size, int wake);
// Reads a request's head, up to its empty line (its body, if any, is not needed); false when the
// client went away or the wake pipe was written first.
bool readRequestHead(int connection, int wake);
// Waits `pause`, or less when the wake pipe is written; false on the latter.
bool sleepFor(std::chrono::milliseconds pause, int wake);

// A server's listening socket on a free port, its wake pipe and the thread that serves it. The
// thread is started last, by serve(), and stopped first: stop() (or the destructor) writes the
// pipe, which ends every wait of the server's, and joins the thread.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Runs `run` on the server's thread.
  void serve(std::function<void()> run);
  void stop();

  // The next client's connection (non-blocking), or -1 once the server stops.
  int accept() const;
  // The reading end of the wake pipe, for the server's own waits.
  int wake() const { return _wake[0]; }
  // "<scheme>://127.0.0.1:<port>".
  std::string baseUrl(const char* scheme = "http") const;

 private:
  int _listener = -1;
  int _wake[2] = {-1, -1};
  std::uint16_t _port = 0;
  std::thread _thread;
};

}  // namespace fault_test::loopback_socket
