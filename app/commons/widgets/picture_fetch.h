#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "commons/network/reader/network_reply.h"
#include "commons/network/transfer_rate_guard.h"
#include "commons/utils/clock_timer.h"
#include "commons/widgets/picture_decode_queue.h"
#include "commons/widgets/picture_fetch_slots.h"

// One fetch of a picture's bytes for a network picture: at most maxBytes, ended below a minimum
// rate and at a deadline, so that no peer holds it for longer than that. It starts once a slot of
// its origin is free (PictureFetchSlots::shared()) and room for its read-ahead is kept among the
// bytes waiting to be decoded (PictureDecodeQueue::shared()), and takes more room as its bytes
// arrive, never more than the length the peer announced: a peer that trickles its picture holds
// only what it sent. It says, with its room, the most it may grow to (the length announced, or
// maxBytes), and its room grows only while every fetch holding room could still end (see
// PictureDecodeQueue): room held ends in a picture fetched or in a failure of the fetch's own.
// When the room cannot grow, the fetch reads no further (the network stack holds no more than the
// read-ahead, and the peer waits) until its turn for room comes. Pictures on screen go first: for
// a slot and for room. The answer's head is bounded in bytes by the reader (AnswerReader): one
// that runs past it ends the fetch as a failure on the way, and its connection is closed.
class PictureFetch : public QObject {
  Q_OBJECT

 public:
  // What a fetch gave: the bytes, with the room they take kept for them.
  struct Fetched {
    QByteArray bytes;
    PictureDecodeQueue::Claim room;
  };
  // The fetch's end, with the bytes or without (failed, refused, too slow, too late).
  using Done = std::function<void(std::optional<Fetched> fetched)>;
  using Priority = PictureDecodeQueue::Priority;

  // Starts fetching `address` (from the event loop), within `room` when one is given (else it
  // takes its own). `done` is called once, last in whatever the fetch does then; it may delete
  // the fetch only later (deleteLater). Going away ends the fetch, `done` uncalled.
  PictureFetch(const QUrl& address, Priority priority, PictureDecodeQueue::Claim room, Done done,
               QObject* parent = nullptr);
  ~PictureFetch() override;

  static constexpr qint64 maxBytes = 2 * 1024 * 1024;
  // Room kept ahead of the bytes read: what the network stack may hold of the fetch unread.
  static constexpr qint64 readAhead = 64 * 1024;
  // A fetch that falls below this rate ends as a failed one; tests shorten the window.
  static TransferRateGuard::Limits& minimumRate();
  // The longest a fetch may take from its first request on, whatever its rate; tests shorten it.
  static std::chrono::milliseconds& deadline();
  // Nothing received for this long (once connected, while the fetch wants bytes) ends it.
  static constexpr std::chrono::milliseconds idleTimeout{30'000};

  // After a failure: whether it came on the way (the link, a time-out, the server's own trouble),
  // so that a later fetch of the address may give the picture; not when the picture was refused.
  bool mayTryAgain() const { return _mayTryAgain; }

 private:
  void slotTaken();
  void start();
  // The peer's headers came: a length announced beyond maxBytes ends the fetch.
  void announced();
  // Reads what has arrived, as far as room for it is kept; then ends the fetch if the reply has.
  void take();
  // The room the fetch keeps to read `after` bytes in all: its read-ahead beyond them, within the
  // length announced.
  qint64 roomFor(qint64 after) const;
  // The most room the fetch may take.
  qint64 mostRoom() const;
  // Reads no further until its room is `wanted` large.
  void waitForGrowth(qint64 wanted);
  // Whether a failure with the answer's `status` (0: none came) may pass, when tried again.
  static bool passing(NetworkReply::Failure failure, int status);
  void succeed();
  void fail(bool passing);
  // Lets go of the reply and of everything held for it.
  void release();

  QUrl _address;
  Priority _priority;
  Done _done;
  PictureFetchSlots::Slot _slot;
  PictureDecodeQueue::Claim _room;
  PictureDecodeQueue::Claim _waiting;  // for room to start, or to grow
  QPointer<NetworkReply> _reply;
  QByteArray _fetched;
  std::optional<qint64> _announced;
  bool _replyEnded = false;
  bool _mayTryAgain = false;
  ClockTimer _deadline;
};
