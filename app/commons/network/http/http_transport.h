#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>

#include "commons/network/http/answer_memory.h"
#include "commons/network/http/http_request.h"
#include "commons/network/http/network_thread.h"
#include "commons/network/http/transport_error.h"

// Sends requests through the answer reader (AnswerReader) of a network thread of its own
// (NetworkThread): the caller's coroutine hands the request over and resumes on its own thread
// with the decoded answer, so the bytes of a long answer are never read on the GUI thread.
// Certificates are checked against the system's roots and the host name. A request that is not
// connected within the connect time-out, during which nothing moves for the idle time-out (a
// silent service is waited for that long), or that has not ended within the total time (a
// server that sends a byte now and then never runs into the idle time-out), fails with a
// time-out instead of hanging. An answer's head is bounded in bytes by the reader: one that runs
// past the bound (a server sending head lines without end) fails at once with the network
// failure, and its connection is closed. Redirects are followed (at most five) only while they are
// no less safe: never from HTTPS to anything else, never to a scheme other than HTTP(S), and a
// request body (a password, a code) is sent again only to the origin it was meant for;
// "Authorization" survives a redirect only while it stays on the same HTTPS origin. An answer whose
// reply ended in an error (its body cut short by a closed connection, or a compressed body the
// reader could not unpack) fails, never passing off what came of it as the answer nor following a
// redirect it names; one of a status from 400 on fails as its status does. An answer longer than
// kMaxAnswerBytes (announced or received) is cut off and fails, so a hostile or broken server
// cannot fill the memory; so does one whose decoding would cost many times its size (see
// AnswerBudget). Answers arriving together are bounded together too: each is received and decoded
// within the room the answer memory gives it, waiting (within the call's deadline) while others
// hold it (see AnswerMemory). Short answers have room of their own there, so a short call is not
// queued behind long answers however slowly those arrive; and a wait to receive, during which the
// memory does not move for the idle time-out, fails as "too many long answers at once" instead of
// lasting until the deadline.
struct HttpTimeouts {
  // Until the connection is open, a wait for a free connection to the host included.
  std::chrono::milliseconds connect{15'000};
  // Without any byte sent or received once connected: a service silent for that long has gone.
  // Also the longest a wait for room to receive lasts while the answer memory does not move.
  std::chrono::milliseconds idle{60'000};
  // From the call's start to its answer's last byte, redirects included: the longest answer
  // (about 11 MB) arrives in it over a link of 300 kbit/s.
  std::chrono::milliseconds total{300'000};
};

class HttpTransport {
 public:
  using Timeouts = HttpTimeouts;
  static constexpr int kMaxRedirects = 5;
  // Far above the longest real answer (the list of ten thousand phones is about 11 MB).
  static constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

  explicit HttpTransport(Timeouts timeouts = {},
                         std::shared_ptr<AnswerMemory> memory = AnswerMemory::process());
  // Requests still under way are aborted; their callers get the cancelled failure.
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // The response for a status from 200 to 299; any failure is thrown as an
  // HttpTransportException whose error has no cause yet (the interceptors add it).
  QCoro::Task<HttpResponse> send(HttpRequest request);

  void setTimeouts(Timeouts timeouts) { _timeouts = timeouts; }

 private:
  Timeouts _timeouts;
  std::shared_ptr<AnswerMemory> _memory;
  std::unique_ptr<NetworkThread> _network;
};

// Removes every address from a transport's message: they can carry secrets in their queries.
QString stripAddresses(const QString& text);
