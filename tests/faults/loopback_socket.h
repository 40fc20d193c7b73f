#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace fault_test::loopback_socket
