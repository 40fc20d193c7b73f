/*
 * Drives one HTTP request through a libcurl easy handle and turns what the handle reports into Qt
 * signals. Construction configures the handle and gives it to the AnswerReader. From then on the
 * static callbacks run inside libcurl's own work, so they only record state in fields and queue
 * the reply through noted(). The reader later calls tell(), which compares what was recorded with
 * what was already told and emits the difference. A transfer's end takes the same route, from
 * ended() through tell() to finish(), while abort() and the idle timer call finish() directly.
 */
#include "commons/network/reader/network_reply.h"

#include <curl/curl.h>

#include <QThread>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "commons/network/reader/answer_reader.h"
#include "commons/network/reader/trusted_roots.h"

namespace {

// What a socket read hands over at most: a long answer arrives in fewer, larger pieces.
constexpr long kReadPieceBytes = 64 * 1024;

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString headTooLargeText() {
  return QStringLiteral("answer head larger than %1 KiB refused").arg(AnswerHead::kMaxBytes / 1024);
}

QString cutText() { return QStringLiteral("connection closed before the answer's end"); }

}  // namespace

NetworkReply::NetworkReply(AnswerReader& reader, NetworkRequest request, QObject* parent)
    : QObject(parent), _reader(reader), _request(std::move(request)) {
  Q_ASSERT(reader.thread() == QThread::currentThread());
  _idle.setSingleShot(true);
  // The text keeps fractions of a second: a time-out of 1500 ms reads "1.5 s". The timer is not
  // started here, since restartIdle() does nothing until the connection is open.
  connect(&_idle, &QTimer::timeout, this, [this] {
    finish(Failure::idleTimeout, QStringLiteral("nothing received for %1 s")
                                     .arg(double(_request.idleTimeout.count()) / 1000.0));
  });
  setUp();
}

NetworkReply::~NetworkReply() {
  // Set before release() so that anything checking the reply during destruction sees it as ended.
  // The reader keeps a plain pointer in its list of running replies, and release() takes it out
  // through stop().
  _finished = true;
  release();
}

void NetworkReply::setUp() {
  const QString scheme = _request.url.scheme().toLower();
  // On this path _easy stays null and _inReader false, so release() has no handle to remove or
  // clean up. The queued call has this reply as its context, so it is dropped if the reply is
  // deleted first.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    // Told from the event loop, as any end is.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!_finished) {
            finish(Failure::unsupported, QStringLiteral("address that is not HTTP refused"));
          }
        },
        Qt::QueuedConnection);
    return;
  }
  _easy = curl_easy_init();
  CURL* const easy = _easy;
  // AnswerReader::collect() reads this pointer back to find the reply that a finished handle
  // belongs to.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_URL, _request.url.toEncoded().constData());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // HTTP/1.1 everywhere: its head is read line by line, each line within the head's bound.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // No proxy, whatever the environment says: the client speaks to its service directly.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  // libcurl unpacks the body before onBody sees it, so _received and the read buffer count
  // unpacked bytes.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReadPieceBytes);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _errorBuffer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &NetworkReply::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &NetworkReply::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  // Progress reporting is off by default in libcurl: without this line onProgress would not be
  // called and no upload progress told.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &NetworkReply::onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &NetworkReply::onConnected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  if (_request.connectTimeout.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(_request.connectTimeout.count()));
  }
  trusted_roots::apply(easy);

  for (const auto& [name, value] : _request.headers) {
    // "Name;" sends a field with an empty value, which "Name:" would leave out.
    const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
    _headerList = curl_slist_append(_headerList, line.constData());
  }
  // A body goes out with its head, not after a wait for "100 Continue".
  _headerList = curl_slist_append(_headerList, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, _headerList);

  const QByteArray& method = _request.method;
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    // The body, even an empty one, with its length: a POST or PUT without one says so.
    _sendTotal = _request.body.size();
    // The explicit size lets a body contain zero bytes. libcurl does not copy what POSTFIELDS
    // points to, so _request.body must stay unchanged until release() has cleaned up the handle.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(_request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, _request.body.constData());
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
  }
  if (_request.followRedirects) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Never from HTTPS to anything less.
    const bool https =
        _request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // A redirect outside this list ends the transfer with CURLE_UNSUPPORTED_PROTOCOL, which
    // failureOf() reports as a redirect failure.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  }
  _inReader = true;
  _reader.start(this, easy);
}

void NetworkReply::setReadBufferSize(qint64 bytes) {
  _readBufferSize = std::max<qint64>(bytes, 0);
  // Room for a single byte is enough to try again. If the waiting piece still does not fit, onBody
  // pauses the transfer once more.
  if (_paused && withinRoom(1)) _reader.resume(this);
}

bool NetworkReply::withinRoom(qint64 bytes) const {
  const qint64 held = bytesAvailable();
  // An empty buffer takes a piece of any size, since a piece larger than the bound would otherwise
  // never fit and the transfer would stay paused for good. With a bound of 100000 and 90000 held,
  // a piece of 16384 is refused (106384); with nothing held, it would pass even under a bound of
  // 1000.
  return _readBufferSize == 0 || held == 0 || held + bytes <= _readBufferSize;
}

qint64 NetworkReply::read(char* data, qint64 most) {
  const qint64 count = std::min(most, bytesAvailable());
  if (count <= 0) return 0;
  std::memcpy(data, _unread.constData() + _readAt, size_t(count));
  _readAt += count;
  if (_readAt == _unread.size()) {
    _unread.clear();
    _readAt = 0;
  } else if (_readAt > _unread.size() / 2) {
    _unread.remove(0, _readAt);
    _readAt = 0;
  }
  // The peer was held back for want of room: it may send again.
  if (_paused && !_finished) _reader.resume(this);
  return count;
}

QByteArray NetworkReply::read(qint64 most) {
  QByteArray bytes(std::min(most, bytesAvailable()), Qt::Uninitialized);
  bytes.resize(read(bytes.data(), bytes.size()));
  return bytes;
}

QByteArray NetworkReply::readAll() {
  // With nothing read yet, the whole buffer is handed over without copying; otherwise the unread
  // tail is copied out by read().
  if (_readAt == 0) {
    QByteArray all = std::exchange(_unread, {});
    if (_paused && !_finished) _reader.resume(this);
    return all;
  }
  return read(bytesAvailable());
}

void NetworkReply::abort() {
  if (_finished) return;
  finish(Failure::cancelled, QStringLiteral("request cancelled"));
}

bool NetworkReply::mayHaveABody() const {
  // An answer to HEAD may carry a Content-Length for a body that is not sent, so the status alone
  // cannot decide.
  if (_request.method == "HEAD") return false;
  const int code = status();
  return code >= 200 && code != 204 && code != 304;
}

std::optional<qint64> NetworkReply::contentLength() const {
  if (!_headEnded || !mayHaveABody()) return std::nullopt;
  const QByteArray encoding = header("Content-Encoding");
  // Content-Length counts the packed bytes while _received counts unpacked ones: 1000 bytes of
  // gzip may unpack to 5000, and progress would run past its total.
  if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  return _head.contentLength();
}

size_t NetworkReply::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* const reply = static_cast<NetworkReply*>(self);
  const size_t bytes = size * count;
  switch (reply->_head.take(QByteArrayView(data, qsizetype(bytes)))) {
    case AnswerHead::Taken::tooLarge:
      // Returning 0 makes libcurl fail with CURLE_WRITE_ERROR; this flag lets failureOf() tell
      // that an oversized head was the cause.
      reply->_headRefused = true;
      return 0;  // ends the transfer, and its connection with it
    case AnswerHead::Taken::ended:
      // A redirect the reader follows is not the answer: the next head is.
      if (!(reply->_request.followRedirects && isRedirect(reply->_head.status()) &&
            !reply->_head.field("Location").isEmpty())) {
        reply->_headEnded = true;
        reply->noted();
      }
      break;
    case AnswerHead::Taken::more:
      break;
  }
  return bytes;
}

size_t NetworkReply::onBody(char* data, size_t size, size_t count, void* self) {
  auto* const reply = static_cast<NetworkReply*>(self);
  const size_t bytes = size * count;
  // The body of a redirect being followed is no part of the answer.
  if (!reply->_headEnded) return bytes;
  if (!reply->withinRoom(qint64(bytes))) {
    // Handed over again once the reply has room: the peer is held back meanwhile.
    reply->_paused = true;
    // Noted although no bytes were taken, so that tell() reaches restartIdle() and stops the idle
    // timer while the transfer is paused.
    reply->noted();
    return CURL_WRITEFUNC_PAUSE;
  }
  reply->_unread.append(data, qsizetype(bytes));
  reply->_received += qint64(bytes);
  reply->noted();
  return bytes;
}

// The header declares onProgress with std::int64_t to do without the curl headers. libcurl calls
// it with curl_off_t through a variadic option, so the two types must be the same.
static_assert(std::is_same_v<curl_off_t, std::int64_t>);

int NetworkReply::onProgress(void* self, std::int64_t, std::int64_t, std::int64_t upTotal,
                             std::int64_t upNow) {
  auto* const reply = static_cast<NetworkReply*>(self);
  if (upNow != reply->_sent) {
    reply->_sent = upNow;
    if (upTotal > 0) reply->_sendTotal = upTotal;
    reply->noted();
  }
  return 0;
}

int NetworkReply::onConnected(void* self, char*, char*, int, int) {
  auto* const reply = static_cast<NetworkReply*>(self);
  // libcurl calls this before each request it sends, so again for a redirect followed; only the
  // first call counts.
  if (!reply->_isConnected) {
    reply->_isConnected = true;
    reply->noted();
  }
  return CURL_PREREQFUNC_OK;
}

void NetworkReply::noted() {
  // Many callbacks in one turn lead to a single entry in the reader's list, and so to one tell().
  if (_noted) return;
  _noted = true;
  _reader.note(this);
}

void NetworkReply::ended(int result) {
  // Off the reader at once; the connection stays for the next request when the answer was whole.
  _reader.stop(this, _easy);
  // Keeps release() from removing the handle from the reader a second time. The handle itself
  // lives on until finish().
  _inReader = false;
  _result = result;
  noted();
}

void NetworkReply::tell() {
  // Cleared before any signal, so that something happening while a slot runs can queue the reply
  // again.
  _noted = false;
  if (_finished) return;
  // Each step below marks its news as told before emitting, then checks that the slot neither
  // deleted nor ended the reply before touching a member again.
  const QPointer<NetworkReply> self(this);
  // Whether the reply is still there and running after a slot ran.
  const auto goesOn = [&self] { return self && !self->_finished; };
  bool moved = false;
  if (_isConnected && !_connectedTold) {
    _connectedTold = true;
    moved = true;
    emit connected();
    if (!goesOn()) return;
  }
  if (_sent != _toldSent) {
    _toldSent = _sent;
    moved = true;
    emit uploadProgress(_sent, _sendTotal);
    if (!goesOn()) return;
  }
  if (_headEnded && !_headTold) {
    _headTold = true;
    moved = true;
    emit metaDataChanged();
    if (!goesOn()) return;
  }
  if (_received != _toldReceived) {
    _toldReceived = _received;
    moved = true;
    emit downloadProgress(_received, contentLength().value_or(-1));
    if (!goesOn()) return;
    // A slot on downloadProgress may already have read everything, in which case readyRead is left
    // out.
    if (bytesAvailable() > 0) {
      emit readyRead();
      if (!goesOn()) return;
    }
  }
  // Comes last, so the head and the final bytes are told before finished().
  if (_result) {
    const auto [failure, text] = failureOf(*_result);
    finish(failure, text);
    return;
  }
  if (moved || _paused) restartIdle();
}

std::pair<NetworkReply::Failure, QString> NetworkReply::failureOf(int result) const {
  const QString said = _errorBuffer[0] != '\0'
                           ? QString::fromUtf8(_errorBuffer)
                           : QString::fromUtf8(curl_easy_strerror(CURLcode(result)));
  switch (CURLcode(result)) {
    case CURLE_OK:
      if (_headEnded) return {Failure::none, {}};
      return {Failure::other, QStringLiteral("answer without a head")};
    case CURLE_WRITE_ERROR:
      if (_headRefused) return {Failure::headTooLarge, headTooLargeText()};
      return {Failure::other, said};
    case CURLE_OUT_OF_MEMORY:
      // A head line past the reader's own bound for one line.
      if (!_headEnded) return {Failure::headTooLarge, headTooLargeText()};
      return {Failure::other, said};
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return {Failure::connection, said};
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // The same error means two things: after the head the answer was cut short, before it no
      // answer had begun.
      if (_headEnded) return {Failure::cut, cutText()};
      return {Failure::connection, said};
    case CURLE_PARTIAL_FILE:
      return {Failure::cut, cutText()};
    // The connect time-out is the only one set on the handle; silence after connecting is caught
    // by _idle instead.
    case CURLE_OPERATION_TIMEDOUT:
      return {Failure::connectTimeout, said};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
      return {Failure::certificate, said};
    case CURLE_TOO_MANY_REDIRECTS:
      return {Failure::redirect, QStringLiteral("too many redirects")};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {Failure::redirect, QStringLiteral("redirect to a less safe address refused")};
    case CURLE_BAD_CONTENT_ENCODING:
      return {Failure::other, QStringLiteral("compressed answer that could not be unpacked")};
    default:
      return {Failure::other, said};
  }
}

void NetworkReply::restartIdle() {
  if (_request.idleTimeout.count() <= 0 || _finished || !_isConnected) return;
  // A peer held back for want of room is not silent: the time runs again once it may send.
  if (_paused) {
    _idle.stop();
  } else {
    _idle.start(_request.idleTimeout);
  }
}

void NetworkReply::finish(Failure failure, QString text) {
  // The state is complete before the signal, so a slot can read failure() and errorText(). The
  // emit must stay last, since a slot may delete the reply.
  _finished = true;
  _failure = failure;
  _errorText = std::move(text);
  release();
  emit finished();
}

void NetworkReply::release() {
  _idle.stop();
  if (_easy != nullptr) {
    // The order matters: the handle leaves the reader before its cleanup, and the header list it
    // uses is freed after it. Must not run inside a libcurl callback, where cleaning up the handle
    // is not allowed. A second call, as from the destructor after finish(), finds null pointers
    // and does nothing more.
    if (_inReader) _reader.stop(this, _easy);
    _inReader = false;
    curl_easy_cleanup(_easy);
    _easy = nullptr;
  }
  curl_slist_free_all(_headerList);
  _headerList = nullptr;
}
