#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <map>

// The decodings of pictures from outside, on a small pool of threads of their own: a picture
// however slow to decode never keeps the global pool, where the service's answers are decoded,
// from its work. The bytes queued or being decoded, and the room kept for bytes on their way to
// be decoded, are bounded together by a budget for the whole process: bytes or room that would
// take it over are not given, and their owner waits for room, in the order asked, holding
// nothing meanwhile. A decoding still queued when its owner lets go of it is dropped before it
// starts. One thread (the one it lives on): results and room are handed back there from the
// event loop.
class PictureDecodeQueue : public QObject {
  Q_OBJECT

 public:
  // An owner's hold on the queue: a decoding queued or under way, room kept for one, or a wait
  // for room. When the claim goes (or is reset), a queued decoding is dropped, the result of one
  // under way is dropped when it comes, the room is given back and the wait ends. A claim must
  // not outlive its queue.
  class Claim {
   public:
    Claim() = default;
    ~Claim() { reset(); }
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    void reset();
    explicit operator bool() const { return _queue != nullptr; }

   private:
    friend class PictureDecodeQueue;
    Claim(PictureDecodeQueue* queue, quint64 id) : _queue(queue), _id(id) {}

    PictureDecodeQueue* _queue = nullptr;
    quint64 _id = 0;
  };

  using Decoded = std::function<void(const QImage& picture)>;
  using RoomMade = std::function<void(Claim room)>;

  PictureDecodeQueue(qint64 budgetBytes, int threads, QObject* parent = nullptr);
  ~PictureDecodeQueue() override;

  // Queues `bytes` to be decoded to fit `shown` (picture_decoding::decodeToFit); `decoded` gets
  // the picture, from the event loop, unless the claim has gone by then. An empty claim, with
  // nothing queued, when others wait for room or the bytes do not fit in the room left (a single
  // decoding is always taken when nothing else is held).
  Claim decode(const QByteArray& bytes, QSize shown, Decoded decoded);
  // The same within the room `room` keeps (see takeRoom): queued whatever else is held.
  Claim decode(Claim room, const QByteArray& bytes, QSize shown, Decoded decoded);
  // Keeps room for `bytes` to come, at once: empty when others wait for room or it does not fit.
  Claim takeRoom(qint64 bytes);
  // Waits, after those already waiting, until there is room for `bytes`; then `roomMade` gets a
  // claim that keeps that room, from the event loop (never within this call).
  Claim waitForRoom(qint64 bytes, RoomMade roomMade);

  // The bytes queued, being decoded or kept as room, and the most they may be.
  qint64 heldBytes() const { return _held; }
  qint64 budget() const { return _budget; }
  // Decodings not started yet, owners waiting for room, and decodings started since the start.
  int queued() const { return int(_queue.size()); }
  int waiting() const { return int(_waiting.size()); }
  int started() const { return _started; }

  // The queue of the network pictures (UI thread): 16 MiB, eight of the largest pictures
  // fetched, where the icons and banners of a page take a small part of it; and two threads, so
  // that one slow picture does not hold up the others.
  static PictureDecodeQueue& shared();
  static constexpr qint64 sharedBudget = 16 * 1024 * 1024;
  static constexpr int sharedThreads = 2;

 private:
  enum class State { waiting, room, queued, running };
  struct Entry {
    State state;
    qint64 bytes = 0;   // counted in _held, except while waiting
    QByteArray data{};  // to be decoded, until it starts
    QSize shown{};
    Decoded decoded{};  // empty once the owner let go
    RoomMade roomMade{};
  };

  void end(quint64 id);
  // Keeps the entry under a new id.
  quint64 add(Entry entry);
  Claim enqueue(const QByteArray& bytes, QSize shown, Decoded decoded);
  Claim keepRoom(qint64 bytes);
  bool fits(qint64 bytes) const;
  void startNext();
  void finished(quint64 id, const QImage& picture);
  void wakeLater();
  void wake();

  qint64 _budget;
  int _threads;
  QThreadPool _pool;
  std::map<quint64, Entry> _entries;
  std::deque<quint64> _queue;    // queued, first in first out
  std::deque<quint64> _waiting;  // waiting for room, in the order asked
  qint64 _held = 0;
  int _running = 0;
  int _started = 0;
  quint64 _lastId = 0;
  bool _wakePosted = false;
};
