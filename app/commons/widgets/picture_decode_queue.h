#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <map>

#include "commons/utils/claim.h"
#include "commons/utils/coalesced_call.h"

// The decodings of pictures from outside, on a small pool of threads of their own: a picture
// however slow to decode never keeps the global pool, where the service's answers are decoded,
// from its work. The bytes queued or being decoded, and the room kept for bytes on their way to
// be decoded, are bounded together by a budget for the whole process: bytes or room that would
// take it over are not given, and their owner waits for room, in the order asked, holding
// nothing more meanwhile. Pictures on screen go first: their waits and their decodings are served
// before those of the others (row icons of rows not shown yet).
//
// Each room says the most it may grow to (a fetch's announced length, or the most a picture may
// be). Room is given, or grown, only while every room could still grow to its most and end, one
// after the other, once the decodings have ended (they end whatever peers do), those of pictures
// on screen before any other: rooms grow side by side while there is room, and when it runs short
// the ones that can end go on while the others wait, instead of all waiting on one another. A
// room that has reached its most holds its bytes until its peer has sent them all, however
// slowly: it counts as held until its own turn to end. A share of the budget is kept for pictures
// on screen, which the others (row icons of rows not shown) never take, be it as room or as
// decodings: a picture on screen never waits for room that only an off-screen one, however slow,
// could give back. A growth that cannot be given lets the next one in line go before it; new
// rooms are given in the order of the line. A decoding still queued when its owner lets go of it
// is dropped before it starts, and whatever a decoding throws (running out of memory, say) ends
// as a null picture. One thread (the one it lives on): results and room are handed back there
// from the event loop.
class PictureDecodeQueue : public QObject {
  Q_OBJECT

 public:
  // An owner's hold on the queue: a decoding queued or under way, room kept for one, or a wait
  // for room. When the claim goes (or is reset), a queued decoding is dropped, the result of one
  // under way is dropped when it comes, the room is given back and the wait ends. A claim must
  // not outlive its queue.
  using Claim = ::Claim<PictureDecodeQueue>;

  using Decoded = std::function<void(const QImage& picture)>;
  using RoomMade = std::function<void(Claim room)>;
  using Grown = std::function<void()>;
  // Whose turn comes first: a picture on screen goes before the queued ones, each kind in the
  // order asked.
  enum class Priority { queued, onScreen };

  // `onScreenShare` of the budget is kept for pictures on screen (see above); the rest must hold
  // the largest room an off-screen picture may take.
  PictureDecodeQueue(qint64 budgetBytes, int threads, qint64 onScreenShare = 0,
                     QObject* parent = nullptr);
  ~PictureDecodeQueue() override;

  // Queues `bytes` to be decoded to fit `shown` (picture_decoding::decodeToFit); `decoded` gets
  // the picture (null when the decoding failed or threw), from the event loop, unless the claim
  // has gone by then. An empty claim, with nothing queued, when others wait for room or the bytes
  // do not fit in the room left (a single decoding is always taken when nothing else is held).
  Claim decode(const QByteArray& bytes, QSize shown, Decoded decoded,
               Priority priority = Priority::queued);
  // The same within the room `room` keeps (see takeRoom): queued whatever else is held.
  Claim decode(Claim room, const QByteArray& bytes, QSize shown, Decoded decoded,
               Priority priority = Priority::queued);
  // In what follows, `most` is the most the room may grow to (no more than `bytes` when it is
  // less), and `priority` says whose room it is (or whose wait it is).
  // Keeps room for `bytes` to come, at once: empty when others wait for room, when it does not
  // fit or when every room could then no longer end.
  Claim takeRoom(qint64 bytes, qint64 most = 0, Priority priority = Priority::queued);
  // Waits, after those already waiting (those on screen before the others), until there is room
  // for `bytes`; then `roomMade` gets a claim that keeps that room, from the event loop (never
  // within this call).
  Claim waitForRoom(qint64 bytes, RoomMade roomMade, Priority priority = Priority::queued,
                    qint64 most = 0);
  // Makes the room that `room` keeps `bytes` large, at once: false, nothing changed, when that
  // is more, or its most is higher, and the rest does not fit or every room could then no longer
  // end (a room that is all that is held always fits). Bytes already on their way go before
  // those who wait: others' waits do not hold it up.
  bool resize(Claim& room, qint64 bytes, qint64 most = 0);
  // Waits in line, as waitForRoom does, until the room that `room` keeps can be made `bytes`
  // large; then it is, and `grown` runs, from the event loop. The wait ends with its claim, or
  // unanswered when the room's claim ends first.
  Claim waitToResize(const Claim& room, qint64 bytes, Grown grown,
                     Priority priority = Priority::queued, qint64 most = 0);
  // The bytes kept by the room `room` keeps; 0 for any other claim.
  qint64 roomBytes(const Claim& room) const;

  // The bytes queued, being decoded or kept as room, and the most they may be.
  qint64 heldBytes() const { return _held; }
  qint64 budget() const { return _budget; }
  // Of those, the bytes of pictures off screen, and the most they may be (the budget less the
  // share kept for pictures on screen).
  qint64 heldOffScreen() const { return _heldOffScreen; }
  qint64 offScreenBudget() const { return _budget - _onScreenShare; }
  // The most held at once since the start or the last reset.
  qint64 mostHeld() const { return _mostHeld; }
  void resetMostHeld() { _mostHeld = _held; }
  // Decodings not started yet, owners waiting for room, and decodings started since the start.
  int queued() const { return int(_queue.size()); }
  int waiting() const { return int(_waiting.size()); }
  int started() const { return _started; }

  // The queue of the network pictures (UI thread): 16 MiB, eight of the largest pictures
  // fetched, where the icons and banners of a page take a small part of it; of which one of the
  // largest fetches (2 MiB and its read-ahead of 64 KiB, see PictureFetch) is kept for pictures
  // on screen; and two threads, so that one slow picture does not hold up the others.
  static PictureDecodeQueue& shared();
  static constexpr qint64 sharedBudget = 16 * 1024 * 1024;
  static constexpr qint64 sharedOnScreenShare = 2 * 1024 * 1024 + 64 * 1024;
  static constexpr int sharedThreads = 2;

 private:
  friend Claim;

  enum class State { waiting, room, queued, running };
  struct Entry {
    State state;
    qint64 bytes = 0;   // counted in _held, except while waiting (then: the room asked for)
    qint64 most = 0;    // a room's, or the one asked for: the most the room may grow to
    QByteArray data{};  // to be decoded, until it starts
    QSize shown{};
    Decoded decoded{};  // empty once the owner let go
    RoomMade roomMade{};
    quint64 resized = 0;  // waiting: the room to be made `bytes` large (0: a new room)
    Grown grown{};
    Priority priority = Priority::queued;  // a room's: whose room it is
  };

  void end(quint64 id);
  // Keeps the entry under a new id.
  quint64 add(Entry entry);
  // Puts the entry in line: after those of its priority or a higher one, before the others.
  void line(std::deque<quint64>& line, quint64 id);
  Claim enqueue(const QByteArray& bytes, QSize shown, Decoded decoded, Priority priority);
  Claim keepRoom(qint64 bytes, qint64 most, Priority priority);
  bool fits(qint64 bytes, Priority priority) const;
  // Whether `more` bytes of `priority` fit beside those held, of which `own` are the asker's own:
  // within the budget, and within the budget less the share for pictures on screen when they
  // are an off-screen picture's. What is all that is held always fits.
  bool fitsBeside(qint64 more, qint64 own, Priority priority) const;
  // Whether every room, and a new one of `bytes` that may grow to `most` when asked for, could
  // grow to its most and end, one after the other, once the decodings have given their bytes
  // back: those on screen first, with every off-screen room still held, then the others within
  // the budget less the share for pictures on screen. A room alone may grow beyond the budget.
  bool everyRoomCanEnd(qint64 bytes = 0, qint64 most = 0,
                       Priority priority = Priority::queued) const;
  // Makes `kept` `bytes` large with `most`, when it fits and leaves every room able to end.
  bool grow(Entry& kept, qint64 bytes, qint64 most);
  // The first in line that may be given now (growths whatever comes before them, new rooms in
  // turn), or the line's end.
  std::deque<quint64>::iterator nextGiven();
  // The room entry `id` names, when it is one.
  Entry* roomEntry(quint64 id);
  void startNext();
  void finished(quint64 id, const QImage& picture);
  void wakeLater();
  void wake();
  // Adds `bytes` (less than none when given back) of a picture of `priority` to those held.
  void hold(qint64 bytes, Priority priority);

  qint64 _budget;
  qint64 _onScreenShare;
  int _threads;
  QThreadPool _pool;
  std::map<quint64, Entry> _entries;
  std::deque<quint64> _queue;    // queued, first in first out
  std::deque<quint64> _waiting;  // waiting for room, in the order asked
  qint64 _held = 0;
  qint64 _heldOffScreen = 0;
  qint64 _mostHeld = 0;
  int _running = 0;
  int _started = 0;
  quint64 _lastId = 0;
  CoalescedCall _wake;  // wake(), once a turn
};
