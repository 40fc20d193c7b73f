/*
 * Serves one connection after another on the listener's thread: it accepts, does the TLS handshake
 * if there is a context, reads the request head, then writes an answer head that never reaches its
 * closing blank line, until a write fails. A TLS step that cannot go on waits for the socket and
 * is run again, and the wake descriptor ends that wait when the server stops. The counters are
 * atomic so that another thread can read them while the flood runs.
 */
#include "flooding_server.h"

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_socket.h"
#include "test_certificate.h"

namespace fault_test {

namespace {

// What is sent again and again once the head has begun: 64 lines of a kilobyte.
std::string floodPiece() {
  // 10 characters of name, 1012 of filler and the line end make 1024 bytes, so a piece is 65536
  // bytes. No line is blank, as a blank one would end the head.
  const std::string line = "X-Filler: " + std::string(1012, 'a') + "\r\n";
  std::string piece;
  for (int i = 0; i < 64; ++i) piece += line;
  return piece;
}

}  // namespace

// One client's connection, plain or over TLS, on a non-blocking socket whose every wait also
// ends when the server stops.
class FloodingServer::Connection {
 public:
  Connection(int socket, SSL_CTX* context, int wake) : _socket(socket), _wake(wake) {
    if (context != nullptr) {
      _tls = SSL_new(context);
      SSL_set_fd(_tls, socket);
    }
  }
  ~Connection() {
    // SSL_set_fd leaves the descriptor with its caller, so freeing the TLS object does not close
    // the socket.
    if (_tls != nullptr) SSL_free(_tls);
    ::shutdown(_socket, SHUT_RDWR);
    ::close(_socket);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open() {
    if (_tls == nullptr) return true;
    return tlsStep([this] { return SSL_accept(_tls); });
  }

  bool readRequestHead() {
    if (_tls == nullptr) return loopback_socket::readRequestHead(_socket, _wake);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int got = 0;
      if (!tlsStep([&] { return got = SSL_read(_tls, buffer, sizeof buffer); })) return false;
      request.append(buffer, std::size_t(got));
    }
    return true;
  }

  bool send(const std::string& bytes) {
    if (_tls == nullptr) {
      return loopback_socket::sendAll(_socket, bytes.data(), bytes.size(), _wake);
    }
    // A repeated SSL_write must be given the same buffer and length; the lambda refers to the
    // caller's unchanged string, so each retry passes both again.
    return tlsStep([&] { return SSL_write(_tls, bytes.data(), int(bytes.size())); });
  }

 private:
  // Runs a TLS step until it is done, waiting on the socket as TLS asks; false once the client
  // went or the server stops.
  template <class Step>
  bool tlsStep(Step step) {
    for (;;) {
      const int result = step();
      if (result > 0) return true;
      const int error = SSL_get_error(_tls, result);
      if (error == SSL_ERROR_WANT_READ) {
        if (!loopback_socket::waitFor(_socket, POLLIN, _wake)) return false;
      } else if (error == SSL_ERROR_WANT_WRITE) {
        if (!loopback_socket::waitFor(_socket, POLLOUT, _wake)) return false;
      } else {
        return false;
      }
    }
  }

  int _socket;
  int _wake;
  SSL* _tls = nullptr;
};

FloodingServer::FloodingServer(bool tls) : _tls(tls) {
  if (_tls) {
    _certificate = std::make_unique<fake_service::TestCertificate>();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, _certificate->certificate());
    SSL_CTX_use_PrivateKey(context, _certificate->key());
    _context = context;
  }
  // Comes last because run() reads _context on the listener's thread.
  _loop.serve([this] { run(); });
}

FloodingServer::~FloodingServer() {
  // run() must have ended before the context it uses is freed; for plain HTTP the context is null
  // and freeing it does nothing.
  _loop.stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(_context));
}

std::string FloodingServer::baseUrl() const { return _loop.baseUrl(_tls ? "https" : "http"); }

std::string FloodingServer::certificatePem() const {
  return _certificate ? _certificate->pem() : std::string();
}

void FloodingServer::run() {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  const std::string piece = floodPiece();
  for (int socket; (socket = _loop.accept()) >= 0;) {
    ++_accepted;
    Connection connection(socket, static_cast<SSL_CTX*>(_context), _loop.wake());
    if (connection.open() && connection.readRequestHead() && connection.send(head)) {
      // Added only after a whole send, so the part of a piece written before a failure is not
      // counted.
      _written += static_cast<long long>(head.size());
      while (connection.send(piece)) _written += static_cast<long long>(piece.size());
    }
    // Also counts a connection whose handshake or request head failed.
    ++_ended;
  }
}

}  // namespace fault_test
