#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QObject>
#include <functional>
#include <optional>

#include "commons/network/http/answer_memory.h"

class QNetworkReply;

// How a wait for room in the answer memory ended.
enum class RoomWait {
  given,
  refused,  // the memory refused the ask (every answer holding room waited for more)
  late,     // the call's deadline came first
  closed,   // the reply's network thread started closing first: its transport is going
};

// Waits for `room`, asked of `share`, until `deadline` or until the network thread of `reply`
// starts closing; in those two cases the ask is given up. Resumes on the reply's thread, which
// calls it.
QCoro::Task<RoomWait> waitForRoom(QFuture<bool> room, AnswerMemory::Share& share,
                                  QNetworkReply& reply, QDeadlineTimer deadline);

// Takes the body off a reply as it arrives, on the reply's thread, within the room that the
// answer's share of the answer memory gives. While there is none, the bytes wait in the reply,
// which reads no further ahead than its read buffer, and the server is held back. An answer
// longer than HttpTransport::kMaxAnswerBytes, announced or received, is cut off.
class AnswerIntake {
 public:
  enum class Stop { none, tooLong, refused };

  // `waiting` is called with true when the intake starts waiting for room, and with false each
  // time it has taken bytes. Both `reply` and `share` outlive the intake.
  AnswerIntake(QNetworkReply& reply, AnswerMemory::Share& share,
               std::function<void(bool waiting)> waiting);
  AnswerIntake(const AnswerIntake&) = delete;
  AnswerIntake& operator=(const AnswerIntake&) = delete;

  // Why the reply was cut off (it is aborted then), if it was.
  Stop stopped() const { return _stop; }
  // The bytes taken, with those the finished reply still holds.
  qint64 size() const;

  struct Rest {
    RoomWait wait = RoomWait::given;
    QByteArray body;  // the whole body, when the wait ended with the room given
  };
  // Once the reply has finished: stops taking as bytes arrive, waits for room for the rest (see
  // waitForRoom) and hands the whole body over.
  QCoro::Task<Rest> rest(QDeadlineTimer deadline);

 private:
  void take();
  void cutOff(Stop why);
  qint64 announced() const;

  QNetworkReply& _reply;
  AnswerMemory::Share& _share;
  std::function<void(bool)> _waiting;
  QByteArray _body;
  Stop _stop = Stop::none;
  bool _finished = false;
  std::optional<QFuture<bool>> _asked;  // room asked for and not given yet
  QObject _context;                     // ends the intake's connections with it
};
