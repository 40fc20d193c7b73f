#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "loopback_socket.h"

namespace fake_service {
class TestCertificate;
}

namespace fault_test {

// A loopback server that answers every request with "200" and then head lines without end, a
// kilobyte each, as fast as the client takes them, over plain HTTP or over TLS with a
// certificate made for it, until the client goes (or the server stops). One connection at a
// time. It counts the head bytes it wrote and the connections that ended.
class FloodingServer {
 public:
  explicit FloodingServer(bool tls);
  ~FloodingServer();
  FloodingServer(const FloodingServer&) = delete;
  FloodingServer& operator=(const FloodingServer&) = delete;

  // "http://127.0.0.1:<port>", or https.
  std::string baseUrl() const;
  // The certificate the server shows (tls only), for a client that trusts it.
  std::string certificatePem() const;

  long long written() const { return _written.load(); }
  int accepted() const { return _accepted.load(); }
  // Connections whose client went (a write failed).
  int ended() const { return _ended.load(); }

 private:
  class Connection;
  void run();

  bool _tls;
  std::unique_ptr<fake_service::TestCertificate> _certificate;
  void* _context = nullptr;  // the TLS context (SSL_CTX), tls only
  std::atomic<long long> _written{0};
  std::atomic<int> _accepted{0};
  std::atomic<int> _ended{0};
  loopback_socket::Listener _loop;  // last: its thread stops before the rest goes
};

}  // namespace fault_test
