#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

#include "commons/network/http/answer_memory.h"
#include "commons/network/http/room_stall_watch.h"

class AnswerReader;
class NetworkReply;

// How a wait for room in the answer memory ended.
enum class RoomWait {
  given,
  refused,  // the memory refused the ask, or stood still for the stall bound (RoomStallWatch)
  late,     // the call's deadline came first
  closed,   // the reply's network thread started closing first: its transport is going
};

// Waits for `room`, asked of `share`, until `deadline`, until the memory has not moved for
// `stallBound` (none when 0) or until the network thread of `reader` starts closing; in those
// cases the ask is given up. Resumes on the reader's thread, which calls it.
QCoro::Task<RoomWait> waitForRoom(QFuture<bool> room, AnswerMemory::Share& share,
                                  AnswerReader& reader, QDeadlineTimer deadline,
                                  std::chrono::milliseconds stallBound);

// Takes the body off a reply as it arrives, on the reply's thread, within the room that the
// answer's share of the answer memory gives: room for the bytes that have arrived and for what
// the reply may read ahead of them, growing in steps as they arrive, never beyond the answer's
// announced length. While there is none, the bytes wait in the reply, which holds no more than
// its read buffer, and the server is held back; a wait during which the memory does
// not move for the stall bound ends the answer as refused. The read-ahead is small while the
// answer is short (AnswerMemory::kShortAnswer), so that a short answer stays short, and larger
// once it is long. An answer longer than HttpTransport::kMaxAnswerBytes, announced or received,
// is cut off.
class AnswerIntake {
 public:
  enum class Stop { none, tooLong, refused };

  // `waiting` is called with true when the intake starts waiting for room, and with false each
  // time it has taken bytes. Both `reply` and `share` outlive the intake.
  AnswerIntake(NetworkReply& reply, AnswerMemory::Share& share,
               std::chrono::milliseconds stallBound, std::function<void(bool waiting)> waiting);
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
  // The most the answer may be: its announced length, or the longest an answer may be.
  qint64 most() const;
  // The room to hold with `bytes` received while the reply may read on.
  qint64 roomFor(qint64 bytes) const;

  NetworkReply& _reply;
  AnswerMemory::Share& _share;
  std::chrono::milliseconds _stallBound;
  std::function<void(bool)> _waiting;
  QByteArray _body;
  Stop _stop = Stop::none;
  bool _finished = false;
  bool _readsFar = false;               // the reply reads ahead as far as a long answer's
  std::optional<QFuture<bool>> _asked;  // room asked for and not given yet
  QObject _context;                     // ends the intake's connections with it
  RoomStallWatch _stall;
};
