#include "commons/network/http/answer_intake.h"

#include <QCoro/QCoroFuture>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "commons/network/http/http_transport.h"
#include "commons/network/http/network_thread.h"

namespace {

// An answer of unannounced length asks for room in steps while it is short. Past that it asks
// at once for the most an answer may be: long answers of unknown length that grew in small steps
// side by side would soon all wait on one another.
constexpr qint64 kStepBytes = 256 * 1024;
constexpr qint64 kShortBytes = 4 * 1024 * 1024;

qint64 roomFor(qint64 bytes, qint64 announced) {
  if (announced > 0) return std::max(bytes, announced);
  if (bytes > kShortBytes) return HttpTransport::kMaxAnswerBytes;
  return (bytes + kStepBytes - 1) / kStepBytes * kStepBytes;
}

}  // namespace

QCoro::Task<RoomWait> waitForRoom(QFuture<bool> room, AnswerMemory::Share& share,
                                  QNetworkReply& reply, QDeadlineTimer deadline) {
  if (room.isFinished()) co_return room.result() ? RoomWait::given : RoomWait::refused;
  RoomWait ended = RoomWait::refused;
  QTimer late;
  late.setSingleShot(true);
  QObject::connect(&late, &QTimer::timeout, [&] {
    ended = RoomWait::late;
    share.giveUp();
  });
  NetworkThread::whenClosing(*reply.manager(), &late, [&] {
    ended = RoomWait::closed;
    share.giveUp();
  });
  late.start(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
  auto waiting = qCoro(room).waitForFinished();  // named: see Http::get
  const bool given = co_await std::move(waiting);
  co_return given ? RoomWait::given : ended;
}

AnswerIntake::AnswerIntake(QNetworkReply& reply, AnswerMemory::Share& share,
                           std::function<void(bool)> waiting)
    : _reply(reply), _share(share), _waiting(std::move(waiting)) {
  QObject::connect(&reply, &QNetworkReply::metaDataChanged, &_context, [this] {
    if (announced() > HttpTransport::kMaxAnswerBytes) cutOff(Stop::tooLong);
  });
  QObject::connect(&reply, &QNetworkReply::readyRead, &_context, [this] { take(); });
}

qint64 AnswerIntake::size() const { return _body.size() + _reply.bytesAvailable(); }

qint64 AnswerIntake::announced() const {
  return _reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
}

// The abort is queued: it finishes the reply, which ends the exchange and its reply, and that
// must not happen inside the reply's own signal.
void AnswerIntake::cutOff(Stop why) {
  if (_stop != Stop::none) return;
  _stop = why;
  QMetaObject::invokeMethod(
      &_context, [this] { _reply.abort(); }, Qt::QueuedConnection);
}

// The body is taken as it arrives, into room made once for its announced length: a long answer
// (megabytes) then costs the thread many short turns, instead of one long copy into fresh memory
// at the end or a copy each time a growing buffer moves.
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
  if (bytes > _share.receivable()) {
    const QFuture<bool> room = _share.receive(roomFor(bytes, length));
    if (!room.isFinished()) {
      _asked = room;
      _waiting(true);
      // Resumes taking on this thread once the room is given.
      _asked->then(&_context, [this](bool given) {
        if (_finished) return;
        _asked.reset();
        given ? take() : cutOff(Stop::refused);
      });
      return;
    }
    if (!room.result()) {
      cutOff(Stop::refused);
      return;
    }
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
  Rest rest;
  // Room asked for while the reply was under way may cover less than it then received.
  while (size() > _share.receivable()) {
    QFuture<bool> room = _asked ? *_asked : _share.receive(roomFor(size(), announced()));
    _asked.reset();
    auto waiting = waitForRoom(std::move(room), _share, _reply, deadline);
    rest.wait = co_await std::move(waiting);
    if (rest.wait != RoomWait::given) co_return rest;
  }
  _body.append(_reply.readAll());
  rest.body = std::move(_body);
  co_return rest;
}
