#include "commons/network/http/http_transport.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "commons/network/http/answer_budget.h"
#include "commons/network/http/answer_intake.h"
#include "commons/network/http/answer_memory.h"
#include "commons/network/http/body_reader.h"
#include "commons/network/reader/answer_reader.h"
#include "commons/network/reader/network_reply.h"
#include "commons/utils/off_thread.h"

#include "thread_handoff/carried.h"

namespace {

// Answers from this size on are parsed on a worker of the pool, keeping the network thread free
// for other requests meanwhile.
constexpr qsizetype kDecodeOnWorkerBytes = 256 * 1024;

enum class Expiry { none, connect, idle, deadline };

NetworkRequest makeRequest(const QByteArray& method, const QUrl& url, const HttpHeaders& headers,
                           const QByteArray& body) {
  NetworkRequest request{.method = method, .url = url};
  for (const auto& [name, value] : headers) request.headers.append({name.toUtf8(), value.toUtf8()});
  request.body = body;
  // The transport keeps its own times (see HttpTimeouts) and judges each redirect itself.
  request.connectTimeout = std::chrono::milliseconds(0);
  return request;
}

// The failure of a request that brought no answer.
TransportError::Kind kindOf(NetworkReply::Failure failure) {
  using Kind = TransportError::Kind;
  using Failure = NetworkReply::Failure;
  switch (failure) {
    case Failure::connection:
      return Kind::connectionError;
    case Failure::connectTimeout:
      return Kind::connectionTimeout;
    case Failure::idleTimeout:
      return Kind::receiveTimeout;
    case Failure::certificate:
      return Kind::badCertificate;
    case Failure::cancelled:
      return Kind::cancelled;
    default:
      return Kind::other;
  }
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int defaultPort(const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; }

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool sameHttpsOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == QLatin1String("https") && sameOrigin(a, b);
}

// Why a redirect from `from` to `to` is not followed, or empty when it may be. `resendsBody`:
// the next request would carry the body again (a 307 or 308, or a 301 or 302 of a PUT).
QString refusedRedirect(const QUrl& from, const QUrl& to, bool resendsBody) {
  const QString scheme = to.scheme();
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
    return QStringLiteral("redirect to an address that is not HTTP refused");
  }
  if (from.scheme() == QLatin1String("https") && scheme != QLatin1String("https")) {
    return QStringLiteral("redirect from HTTPS to plain HTTP refused");
  }
  if (resendsBody && !sameOrigin(from, to)) {
    return QStringLiteral("redirect that would send the request body to another server refused");
  }
  return {};
}

}  // namespace

QString stripAddresses(const QString& text) {
  static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://\S*)"));
  static const QRegularExpression blanks(QStringLiteral(R"(\s{2,})"));
  QString stripped = text;
  stripped.remove(address);
  return stripped.replace(blanks, QStringLiteral(" ")).trimmed();
}

namespace {

// The refusal of an answer, with the reason in the transport's words.
HttpTransportException refusal(TransportError failure, QString reason) {
  failure.kind = TransportError::Kind::other;
  failure.message = std::move(reason);
  return HttpTransportException(std::move(failure));
}

QString tooLargeText() {
  return QStringLiteral("answer larger than %1 MiB refused")
      .arg(HttpTransport::kMaxAnswerBytes / (1024 * 1024));
}

QString crowdedText() { return QStringLiteral("answer refused: too many long answers at once"); }

// A wait for room that did not end with the room: the failure it ends the call with.
HttpTransportException roomless(TransportError failure, RoomWait wait) {
  if (wait == RoomWait::refused) return refusal(std::move(failure), crowdedText());
  // Past the deadline the answer is as late as one that stopped coming.
  failure.kind = wait == RoomWait::late ? TransportError::Kind::receiveTimeout
                                        : TransportError::Kind::cancelled;
  return HttpTransportException(std::move(failure));
}

// Ends once `reply` has finished (at once when it has).
QCoro::Task<void> finishedOf(NetworkReply& reply) {
  if (reply.isFinished()) co_return;
  auto finishing = qCoro(&reply, &NetworkReply::finished);  // named: see Http::get
  co_await std::move(finishing);
}

// One request with its redirects, on the network thread: the answer's bytes are read there as
// they arrive, and the answer is decoded there (a long one on a worker of the pool), each step
// within the room the answer memory gives it.
QCoro::Task<HttpResponse> exchange(AnswerReader& reader, HttpRequest request, HttpTimeouts timeouts,
                                   std::shared_ptr<AnswerMemory> memory) {
  QUrl url(request.url);
  const QByteArray query = encodeQuery(request.query);
  if (!query.isEmpty()) {
    QByteArray encoded = url.toEncoded();
    encoded += (encoded.contains('?') ? '&' : '?') + query;
    url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
  }
  QByteArray method = request.method;
  const std::shared_ptr<BodyReader> bodyReader = std::move(request.reader);
  QByteArray body = encodeBody(request.body);
  HttpHeaders headers = request.headers;

  TransportError failure;
  failure.method = QString::fromLatin1(method);
  failure.url = request.url;
  // The whole call, redirects included, however steadily its bytes arrive.
  const QDeadlineTimer deadline(timeouts.total);

  for (int hop = 0;; ++hop) {
    // Connecting ends when the connection is open; from then on, silence is what counts, and
    // any byte that goes out or comes in is not silence. The timers outlive the reply.
    QTimer connectTimer;
    QTimer idleTimer;
    QTimer deadlineTimer;
    auto expiry = std::make_shared<Expiry>(Expiry::none);
    auto reply = std::make_unique<NetworkReply>(reader, makeRequest(method, url, headers, body));
    connectTimer.setSingleShot(true);
    idleTimer.setSingleShot(true);
    deadlineTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply.get(), [&reply, expiry] {
      *expiry = Expiry::connect;
      reply->abort();
    });
    QObject::connect(&idleTimer, &QTimer::timeout, reply.get(), [&reply, expiry] {
      *expiry = Expiry::idle;
      reply->abort();
    });
    QObject::connect(&deadlineTimer, &QTimer::timeout, reply.get(), [&reply, expiry] {
      *expiry = Expiry::deadline;
      reply->abort();
    });
    QObject::connect(reply.get(), &NetworkReply::connected, reply.get(), [&] {
      connectTimer.stop();
      idleTimer.start();
    });
    // The answer's room in the answer memory, for its bytes and then its decoding. While it
    // waits for room, the silence is not the server's; a memory that stands still for as long
    // as the server may be silent ends the wait.
    const std::unique_ptr<AnswerMemory::Share> share = memory->share();
    AnswerIntake intake(*reply, *share, timeouts.idle, [&idleTimer](bool waiting) {
      waiting ? idleTimer.stop() : idleTimer.start();
    });
    QObject::connect(reply.get(), &NetworkReply::uploadProgress, reply.get(),
                     [&idleTimer] { idleTimer.start(); });
    connectTimer.start(timeouts.connect);
    idleTimer.setInterval(timeouts.idle);
    deadlineTimer.start(
        std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));

    auto finishing = finishedOf(*reply);  // named: see Http::get
    co_await std::move(finishing);
    connectTimer.stop();
    idleTimer.stop();
    deadlineTimer.stop();

    if (intake.stopped() == AnswerIntake::Stop::tooLong ||
        intake.size() > HttpTransport::kMaxAnswerBytes) {
      throw refusal(failure, tooLargeText());
    }
    if (intake.stopped() == AnswerIntake::Stop::refused) throw refusal(failure, crowdedText());
    if (*expiry != Expiry::none) {
      // Past the deadline the answer is as late as one that stopped coming.
      failure.kind = *expiry == Expiry::connect ? TransportError::Kind::connectionTimeout
                                                : TransportError::Kind::receiveTimeout;
      throw HttpTransportException(failure);
    }

    // Aborted for none of the reasons above: the transport is closing. The answer's head may
    // have come, but not all of its body.
    if (reply->failure() == NetworkReply::Failure::cancelled) {
      failure.kind = TransportError::Kind::cancelled;
      throw HttpTransportException(failure);
    }
    if (!reply->hasHead()) {
      failure.kind = kindOf(reply->failure());
      failure.message = stripAddresses(reply->errorText());
      throw HttpTransportException(failure);
    }

    const int status = reply->status();
    // Below 400, an answer whose reply ended in an error failed on its way: its body was cut
    // short (the connection closed before the end its length or framing announced) or could not
    // be unpacked. What came of it is not the answer, nor is a redirect it names followed. From
    // 400 on the status alone is the failure, whatever became of a body that is never read.
    if (status < 400 && reply->failure() != NetworkReply::Failure::none) {
      throw refusal(failure, stripAddresses(reply->errorText()));
    }
    const QByteArray location = reply->header("Location");
    if (isRedirect(status) && !location.isEmpty()) {
      if (hop == HttpTransport::kMaxRedirects) {
        failure.kind = TransportError::Kind::other;
        failure.message = QStringLiteral("too many redirects");
        throw HttpTransportException(failure);
      }
      const QUrl next = url.resolved(QUrl::fromEncoded(location));
      const bool toGet = status == 303 || ((status == 301 || status == 302) && method == "POST");
      const QString refused = refusedRedirect(url, next, !toGet && !body.isEmpty());
      if (!refused.isEmpty()) {
        failure.kind = TransportError::Kind::other;
        failure.message = refused;
        throw HttpTransportException(failure);
      }
      if (!sameHttpsOrigin(url, next)) {
        std::erase_if(headers, [](const auto& header) {
          return header.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
        });
      }
      if (toGet) {
        method = "GET";
        body.clear();
      }
      url = next;
      continue;
    }

    if (status < 200 || status > 299) {
      failure.kind = TransportError::Kind::badResponse;
      failure.status = status;
      const QString reason = QString::fromLatin1(reply->reasonPhrase());
      if (!reason.isEmpty()) failure.statusText = reason;
      throw HttpTransportException(failure);
    }

    auto resting = intake.rest(deadline);
    AnswerIntake::Rest rest = co_await std::move(resting);
    if (rest.wait != RoomWait::given) throw roomless(failure, rest.wait);
    QByteArray bytes = std::move(rest.body);

    // A large answer (the full device list, say) is measured and parsed on a worker so the
    // window keeps painting meanwhile, by the caller's reader when it brought one. Each step
    // lets go of its hold on the bytes before it returns.
    const bool onWorker = bytes.size() >= kDecodeOnWorkerBytes;
    AnswerShape shape;
    if (onWorker) {
      auto measuring = offThread([held = bytes]() mutable {
        const QByteArray answer = std::move(held);
        return measureAnswer(answer);
      });
      shape = co_await std::move(measuring);
    } else {
      shape = measureAnswer(bytes);
    }
    // An answer beyond the budget is refused before anything is built from it.
    if (!shape.fits()) throw refusal(failure, shape.refusalText());
    // Decodes always end: a wait for one's room is bounded by the deadline only.
    auto roomToDecode = waitForRoom(share->decode(shape.decodeCost()), *share, reader, deadline,
                                    std::chrono::milliseconds(0));
    const RoomWait decoding = co_await std::move(roomToDecode);
    if (decoding != RoomWait::given) throw roomless(failure, decoding);
    if (!onWorker) co_return HttpResponse{status, decodeBody(bytes)};
    auto parsing = offThread([held = std::move(bytes), bodyReader]() mutable {
      const QByteArray answer = std::move(held);
      return bodyReader ? bodyReader->read(answer) : decodeBody(answer);
    });
    nlohmann::ordered_json decoded = co_await std::move(parsing);
    co_return HttpResponse{status, std::move(decoded)};
  }
}

using Outcome = std::variant<HttpResponse, std::exception_ptr>;

// Runs one exchange on the network thread and leaves its outcome for the waiter: the outcome
// is put in its slot before the promise finishes, and the waiter reads it only after that (an
// order of Qt's, named on the slot).
QCoro::Task<void> deliver(AnswerReader& reader, HttpRequest request, HttpTimeouts timeouts,
                          std::shared_ptr<AnswerMemory> memory,
                          std::shared_ptr<std::optional<Outcome>> outcome,
                          std::shared_ptr<QPromise<void>> answered, std::function<void()> ended) {
  try {
    auto exchanging = exchange(reader, std::move(request), timeouts, std::move(memory));
    HttpResponse response = co_await std::move(exchanging);
    outcome->emplace(std::in_place_index<0>, std::move(response));
  } catch (const HttpTransportException& failure) {
    // The waiter gets a copy of its own: the exchange's frame holds the caught one too and lets
    // go of it here, after the waiter may have read it, by a count the sanitiser cannot see.
    outcome->emplace(std::in_place_index<1>, std::make_exception_ptr(failure));
  } catch (...) {
    outcome->emplace(std::in_place_index<1>, std::current_exception());
  }
  thread_handoff::Release(outcome.get());
  answered->finish();
  ended();
}

}  // namespace

HttpTransport::HttpTransport(Timeouts timeouts, std::shared_ptr<AnswerMemory> memory)
    : _timeouts(timeouts),
      _memory(std::move(memory)),
      _network(std::make_unique<NetworkThread>()) {}

HttpTransport::~HttpTransport() = default;

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) {
  // A request that never ran (the transport was closed first) ends as cancelled.
  TransportError dropped;
  dropped.kind = TransportError::Kind::cancelled;
  dropped.method = QString::fromLatin1(request.method);
  dropped.url = request.url;

  auto outcome = std::make_shared<std::optional<Outcome>>();
  // Finished on the network thread (or, for a dropped request, when the last holder lets go of
  // it); the awaiting coroutine resumes on its own thread.
  auto answered = std::make_shared<QPromise<void>>();
  QFuture<void> answer = answered->future();
  answered->start();
  _network->run([request = std::move(request), timeouts = _timeouts, memory = _memory, outcome,
                 answered](AnswerReader& reader, std::function<void()> ended) mutable {
    auto delivering = deliver(reader, std::move(request), timeouts, std::move(memory), outcome,
                              answered, std::move(ended));
    (void)delivering;  // runs to its end on its own
  });
  answered.reset();
  co_await std::move(answer);
  thread_handoff::Acquire(outcome.get());

  if (!outcome->has_value()) throw HttpTransportException(dropped);
  // The error leaves the slot: it goes with this waiter, not with the slot's last holder (the
  // network thread), which would free it out of the sanitiser's sight.
  if (auto* error = std::get_if<std::exception_ptr>(&**outcome)) {
    std::rethrow_exception(std::exchange(*error, nullptr));
  }
  co_return std::move(std::get<HttpResponse>(**outcome));
}
