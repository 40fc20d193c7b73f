#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <utility>

#include "commons/network/reader/answer_head.h"
#include "commons/network/reader/network_request.h"

class AnswerReader;
struct curl_slist;
typedef void CURL;

// One request over a reader (AnswerReader), and its answer as it arrives: sent at once, read on
// the reader's thread, told by signals from its event loop, never from within the reader's own
// work, so that any slot may read, abort or delete the reply. The answer's head is bounded in
// bytes (AnswerHead::kMaxBytes); its body is held up to the read buffer's size and the peer is
// held back beyond it, so that what the reply holds unread stays within what its reader gave
// room for. Once the reply has failed or been aborted, its connection is closed: nothing more is
// read from it. Lives on its reader's thread.
class NetworkReply : public QObject {
  Q_OBJECT

 public:
  enum class Failure {
    none,
    connection,      // the connection could not be opened, or closed before an answer began
    connectTimeout,  // not connected within the connect time-out
    idleTimeout,     // nothing moved for the idle time-out
    certificate,     // the peer's certificate or the TLS handshake failed
    cut,             // the answer ended before the end its head or framing announced
    headTooLarge,    // the answer's head ran past AnswerHead::kMaxBytes
    redirect,        // a redirect to follow was refused, or there were too many
    unsupported,     // the address is not an HTTP(S) one: nothing was sent
    cancelled,       // aborted by its caller, or its reader closed
    other,
  };

  NetworkReply(AnswerReader& reader, NetworkRequest request, QObject* parent = nullptr);
  // Still running, the request ends without a signal and its connection is closed.
  ~NetworkReply() override;
  NetworkReply(const NetworkReply&) = delete;
  NetworkReply& operator=(const NetworkReply&) = delete;

  // The most the reply holds unread before it holds the peer back (0: no bound).
  void setReadBufferSize(qint64 bytes);
  qint64 bytesAvailable() const { return _unread.size() - _readAt; }
  qint64 read(char* data, qint64 most);
  QByteArray read(qint64 most);
  QByteArray readAll();

  // Ends the request now (cancelled, `finished` told at once) and closes its connection.
  void abort();

  bool isFinished() const { return _finished; }
  bool isRunning() const { return !_finished; }
  Failure failure() const { return _failure; }
  // What went wrong, in the reader's words, without addresses (empty when nothing did).
  const QString& errorText() const { return _errorText; }

  // Whether the answer's head has ended; its status, reason phrase and fields from then on.
  bool hasHead() const { return _headEnded; }
  int status() const { return _head.status(); }
  QByteArray reasonPhrase() const { return _head.reason(); }
  QByteArray header(QByteArrayView name) const { return _head.field(name); }
  // The length the head announces for the body: not for a compressed body, which arrives
  // unpacked, nor for an answer that has no body (to a HEAD, a 1xx, 204 or 304).
  std::optional<qint64> contentLength() const;
  // The body bytes received so far, read or not.
  qint64 received() const { return _received; }
  const NetworkRequest& request() const { return _request; }
  AnswerReader& reader() const { return _reader; }

 signals:
  // The connection is open and the request is on its way.
  void connected();
  void uploadProgress(qint64 sent, qint64 total);
  // The answer's head has ended (the final answer's, after any interim one or redirect followed).
  void metaDataChanged();
  // `total` is the announced length, or -1 while it is unknown.
  void downloadProgress(qint64 received, qint64 total);
  void readyRead();
  // The request has ended, answered whole or failed; told once.
  void finished();

 private:
  friend class AnswerReader;

  // Reader callbacks, on the reader's thread, within its work: they only note what happened.
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, std::int64_t downTotal, std::int64_t downNow,
                        std::int64_t upTotal, std::int64_t upNow);
  static int onConnected(void* self, char*, char*, int, int);

  void setUp();
  // The reader's work on the request has ended with `result` (a CURLcode).
  void ended(int result);
  // Tells what has happened since the last time, from the reader's event loop.
  void tell();
  void noted();
  std::pair<Failure, QString> failureOf(int result) const;
  void finish(Failure failure, QString text);
  void release();
  void restartIdle();
  bool withinRoom(qint64 bytes) const;
  bool mayHaveABody() const;

  AnswerReader& _reader;
  NetworkRequest _request;
  CURL* _easy = nullptr;
  bool _inReader = false;  // the reader works on it
  curl_slist* _headerList = nullptr;
  char _errorBuffer[256] = {};

  AnswerHead _head;
  bool _headRefused = false;
  bool _headEnded = false;  // the final head ended (told or not)
  bool _headTold = false;
  QByteArray _unread;
  qsizetype _readAt = 0;
  qint64 _readBufferSize = 0;
  qint64 _received = 0;
  qint64 _toldReceived = 0;
  qint64 _sent = 0;
  qint64 _toldSent = 0;
  qint64 _sendTotal = 0;
  bool _paused = false;  // the peer is held back: the read buffer is full
  bool _isConnected = false;
  bool _connectedTold = false;
  bool _noted = false;         // waits for its turn to tell
  std::optional<int> _result;  // the reader's end of the request, not told yet
  bool _finished = false;
  Failure _failure = Failure::none;
  QString _errorText;
  QTimer _idle{this};
};
