#include "commons/network/http/answer_intake.h"

#include <QCoro/QCoroFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "commons/network/http/http_transport.h"
#include "commons/network/http/network_thread.h"
#include "commons/network/reader/network_reply.h"

namespace {

// An answer's room grows in steps of this.
constexpr qint64 kStepBytes = 64 * 1024;
// What the reply may read ahead of this thread: little while the answer is short, so that a
// short answer holds little room, and more once it is long, so that a long one does not wait on
// each turn of this thread. The room of an answer covers it.
constexpr qint64 kShortReadAhead = 256 * 1024;
constexpr qint64 kLongReadAhead = 4 * 1024 * 1024;

// The read-ahead of an answer of `bytes` received: a long answer's once a short one's would take
// its room past AnswerMemory::kShortAnswer.
qint64 readAheadFor(qint64 bytes) {
  return bytes + kShortReadAhead <= AnswerMemory::kShortAnswer ? kShortReadAhead : kLongReadAhead;
}

}  // namespace

QCoro::Task<RoomWait> waitForRoom(QFuture<bool> room, AnswerMemory::Share& share,
                                  AnswerReader& reader, QDeadlineTimer deadline,
                                  std::chrono::milliseconds stallBound) {
  if (room.isFinished()) co_return room.result() ? RoomWait::given : RoomWait::refused;
  RoomWait ended = RoomWait::refused;
  QTimer late;
  late.setSingleShot(true);
  QObject::connect(&late, &QTimer::timeout, [&] {
    ended = RoomWait::late;
    share.giveUp();
  });
  NetworkThread::whenClosing(reader, &late, [&] {
    ended = RoomWait::closed;
    share.giveUp();
  });
  // A memory that stands still ends the wait as a refusal would.
  RoomStallWatch stall(share.memory(), stallBound, [&share] { share.giveUp(); });
  late.start(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
  stall.start();
  auto waiting = qCoro(room).waitForFinished();  // named: see Http::get
  const bool given = co_await std::move(waiting);
  co_return given ? RoomWait::given : ended;
}

AnswerIntake::AnswerIntake(NetworkReply& reply, AnswerMemory::Share& share,
                           std::chrono::milliseconds stallBound, std::function<void(bool)> waiting)
    : _reply(reply),
      _share(share),
      _stallBound(stallBound),
      _waiting(std::move(waiting)),
      _stall(share.memory(), stallBound, [this] { _share.giveUp(); }) {
  // The reply holds only this much unread, so that an answer cut off, or waiting for room, holds
  // no more than that in it.
  reply.setReadBufferSize(kShortReadAhead);
  QObject::connect(&reply, &NetworkReply::metaDataChanged, &_context, [this] {
    if (announced() > HttpTransport::kMaxAnswerBytes) cutOff(Stop::tooLong);
  });
  QObject::connect(&reply, &NetworkReply::readyRead, &_context, [this] { take(); });
}

qint64 AnswerIntake::size() const { return _body.size() + _reply.bytesAvailable(); }

qint64 AnswerIntake::announced() const { return _reply.contentLength().value_or(0); }

qint64 AnswerIntake::most() const {
  const qint64 length = announced();
  return length > 0 ? length : HttpTransport::kMaxAnswerBytes;
}

qint64 AnswerIntake::roomFor(qint64 bytes) const {
  const qint64 ahead = readAheadFor(bytes);
  const qint64 stepped = (bytes + ahead + kStepBytes - 1) / kStepBytes * kStepBytes;
  return std::max(bytes, std::min(stepped, most()));
}

// The abort is queued: it finishes the reply, which ends the exchange and its reply, and that
// must not happen inside the reply's own signal.
void AnswerIntake::cutOff(Stop why) {
  if (_stop != Stop::none) return;
  _stop = why;
  QMetaObject::invokeMethod(
      &_context, [this] { _reply.abort(); }, Qt::QueuedConnection);
}

// The body is taken as it arrives, into room reserved once for its announced length (address
// space only: the pages are taken as the bytes come): a long answer (megabytes) then costs the
// thread many short turns, instead of one long copy into fresh memory at the end or a copy each
// time a growing buffer moves.
void AnswerIntake::take() {
  if (_stop != Stop::none || _finished || _asked) return;
  const qint64 available = _reply.bytesAvailable();
  if (available <= 0) return;
  const qint64 length = announced();
  const qint64 bytes = _body.size() + available;
  if (length > HttpTransport::kMaxAnswerBytes || bytes > HttpTransport::kMaxAnswerBytes) {
    cutOff(Stop::tooLong);
    return;
  }
  const qint64 room = roomFor(bytes);
  if (room > _share.receivable()) {
    const QFuture<bool> given = _share.receive(room, most());
    if (!given.isFinished()) {
      _asked = given;
      _waiting(true);
      _stall.start();
      // Resumes taking on this thread once the room is given. The watcher goes with the intake,
      // so an answer that comes after it has gone (its share answers false as it goes) finds
      // nobody waiting.
      auto* watcher = new QFutureWatcher<bool>(&_context);
      QObject::connect(watcher, &QFutureWatcherBase::finished, &_context, [this, watcher] {
        watcher->deleteLater();
        if (_finished || watcher->isCanceled()) return;
        _stall.stop();
        _asked.reset();
        watcher->result() ? take() : cutOff(Stop::refused);
      });
      watcher->setFuture(given);
      return;
    }
    if (!given.result()) {
      cutOff(Stop::refused);
      return;
    }
  }
  // The room covers a long answer's read-ahead now.
  if (!_readsFar && readAheadFor(bytes) == kLongReadAhead) {
    _readsFar = true;
    _reply.setReadBufferSize(kLongReadAhead);
  }
  if (_body.isEmpty() && length > 0) _body.reserve(length);
  const qsizetype at = _body.size();
  _body.resize(at + available);
  const qint64 read = _reply.read(_body.data() + at, available);
  _body.resize(at + std::max<qint64>(read, 0));
  _waiting(false);
}

QCoro::Task<AnswerIntake::Rest> AnswerIntake::rest(QDeadlineTimer deadline) {
  _finished = true;
  _stall.stop();
  Rest rest;
  // Nothing more comes: an ask still waiting is given up, and room asked for while the reply was
  // under way, which may cover less than it then received, is asked anew for just what came.
  if (_asked) {
    _asked.reset();
    _share.giveUp();
  }
  while (size() > _share.receivable()) {
    auto waiting =
        waitForRoom(_share.receive(size(), size()), _share, _reply.reader(), deadline, _stallBound);
    rest.wait = co_await std::move(waiting);
    if (rest.wait != RoomWait::given) co_return rest;
  }
  _body.append(_reply.readAll());
  rest.body = std::move(_body);
  co_return rest;
}
