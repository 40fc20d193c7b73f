#include "commons/widgets/picture_decode_queue.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <vector>

#include "commons/widgets/picture_decoding.h"
#include "thread_handoff/queued_call.h"

PictureDecodeQueue::PictureDecodeQueue(qint64 budgetBytes, int threads, qint64 onScreenShare,
                                       QObject* parent)
    : QObject(parent),
      _budget(budgetBytes),
      _onScreenShare(std::clamp<qint64>(onScreenShare, 0, budgetBytes)),
      _threads(std::max(threads, 1)),
      _wake(this, [this] { wake(); }) {
  _pool.setMaxThreadCount(_threads);
}

PictureDecodeQueue::~PictureDecodeQueue() { _pool.waitForDone(); }

PictureDecodeQueue::Claim PictureDecodeQueue::decode(const QByteArray& bytes, QSize shown,
                                                     Decoded decoded, Priority priority) {
  if (!fits(bytes.size(), priority)) return {};
  return enqueue(bytes, shown, std::move(decoded), priority);
}

bool PictureDecodeQueue::fits(qint64 bytes, Priority priority) const {
  // Those who wait for room go first; bytes that arrive meanwhile wait behind them.
  return _waiting.empty() && fitsBeside(bytes, 0, priority);
}

bool PictureDecodeQueue::fitsBeside(qint64 more, qint64 own, Priority priority) const {
  if (_held == own) return true;
  if (_held + more > _budget) return false;
  return priority == Priority::onScreen || _heldOffScreen + more <= offScreenBudget();
}

bool PictureDecodeQueue::everyRoomCanEnd(qint64 bytes, qint64 most, Priority priority) const {
  struct Held {
    qint64 bytes;
    qint64 most;
    Priority priority;
  };
  // What the decodings hold comes back whatever happens: they end. A room at its most needs no
  // more, but holds what it has until its peer has sent the rest.
  std::vector<Held> rooms;
  qint64 heldLeft = 0;
  for (const auto& [id, entry] : _entries) {
    if (entry.state == State::room) {
      rooms.push_back({entry.bytes, std::max(entry.most, entry.bytes), entry.priority});
      heldLeft += entry.bytes;
    }
  }
  if (bytes > 0 || most > 0) {
    rooms.push_back({bytes, std::max(most, bytes), priority});
    heldLeft += bytes;
  }
  // Each that is at its most, or can grow to it with what the others hold left, ends and gives
  // its room back: those on screen first, with no room of the others given back, so that a
  // picture on screen never waits for an off-screen one to end; then the others, within what
  // they may hold.
  for (const Priority first : {Priority::onScreen, Priority::queued}) {
    const qint64 limit = first == Priority::onScreen ? _budget : offScreenBudget();
    for (;;) {
      const auto next = std::find_if(rooms.begin(), rooms.end(), [&](const Held& room) {
        return room.priority == first && (room.most == room.bytes || heldLeft == room.bytes ||
                                          heldLeft - room.bytes + room.most <= limit);
      });
      if (next == rooms.end()) break;
      heldLeft -= next->bytes;
      rooms.erase(next);
    }
  }
  return rooms.empty();
}

PictureDecodeQueue::Claim PictureDecodeQueue::takeRoom(qint64 bytes, qint64 most,
                                                       Priority priority) {
  most = std::max(most, bytes);
  if (!fits(bytes, priority) || !everyRoomCanEnd(bytes, most, priority)) return {};
  return keepRoom(bytes, most, priority);
}

PictureDecodeQueue::Claim PictureDecodeQueue::keepRoom(qint64 bytes, qint64 most,
                                                       Priority priority) {
  hold(bytes, priority);
  return Claim(
      this, add(Entry{.state = State::room, .bytes = bytes, .most = most, .priority = priority}));
}

quint64 PictureDecodeQueue::add(Entry entry) {
  const quint64 id = ++_lastId;
  _entries.emplace(id, std::move(entry));
  return id;
}

void PictureDecodeQueue::line(std::deque<quint64>& line, quint64 id) {
  const Priority priority = _entries.at(id).priority;
  const auto behind = std::find_if(line.begin(), line.end(), [this, priority](quint64 other) {
    return _entries.at(other).priority < priority;
  });
  line.insert(behind, id);
}

PictureDecodeQueue::Entry* PictureDecodeQueue::roomEntry(quint64 id) {
  const auto found = _entries.find(id);
  return found != _entries.end() && found->second.state == State::room ? &found->second : nullptr;
}

PictureDecodeQueue::Claim PictureDecodeQueue::decode(Claim room, const QByteArray& bytes,
                                                     QSize shown, Decoded decoded,
                                                     Priority priority) {
  if (room._issuer != this || roomEntry(room._id) == nullptr) {
    return decode(bytes, shown, std::move(decoded), priority);
  }
  // The room becomes the decoding: what the bytes take is held instead of what was kept.
  room.reset();
  return enqueue(bytes, shown, std::move(decoded), priority);
}

PictureDecodeQueue::Claim PictureDecodeQueue::enqueue(const QByteArray& bytes, QSize shown,
                                                      Decoded decoded, Priority priority) {
  const quint64 id = add(Entry{.state = State::queued,
                               .bytes = bytes.size(),
                               .data = bytes,
                               .shown = shown,
                               .decoded = std::move(decoded),
                               .priority = priority});
  hold(bytes.size(), priority);
  line(_queue, id);
  startNext();
  return Claim(this, id);
}

PictureDecodeQueue::Claim PictureDecodeQueue::waitForRoom(qint64 bytes, RoomMade roomMade,
                                                          Priority priority, qint64 most) {
  const quint64 id = add(Entry{.state = State::waiting,
                               .bytes = bytes,
                               .most = std::max(most, bytes),
                               .roomMade = std::move(roomMade),
                               .priority = priority});
  line(_waiting, id);
  wakeLater();
  return Claim(this, id);
}

bool PictureDecodeQueue::resize(Claim& room, qint64 bytes, qint64 most) {
  Entry* kept = room._issuer == this ? roomEntry(room._id) : nullptr;
  return kept != nullptr && grow(*kept, bytes, std::max(most, bytes));
}

bool PictureDecodeQueue::grow(Entry& kept, qint64 bytes, qint64 most) {
  const qint64 more = bytes - kept.bytes;
  // Less room, for a most no higher, leaves every room as able to end as before.
  const bool mayGrow = more > 0 || most > kept.most;
  if (more > 0 && !fitsBeside(more, kept.bytes, kept.priority)) return false;
  const qint64 oldBytes = std::exchange(kept.bytes, bytes);
  const qint64 oldMost = std::exchange(kept.most, most);
  if (mayGrow && !everyRoomCanEnd()) {
    kept.bytes = oldBytes;
    kept.most = oldMost;
    return false;
  }
  hold(more, kept.priority);
  if (more < 0 || most < oldMost) wakeLater();
  return true;
}

PictureDecodeQueue::Claim PictureDecodeQueue::waitToResize(const Claim& room, qint64 bytes,
                                                           Grown grown, Priority priority,
                                                           qint64 most) {
  const quint64 id = add(Entry{.state = State::waiting,
                               .bytes = bytes,
                               .most = std::max(most, bytes),
                               .resized = room._issuer == this ? room._id : 0,
                               .grown = std::move(grown),
                               .priority = priority});
  line(_waiting, id);
  wakeLater();
  return Claim(this, id);
}

qint64 PictureDecodeQueue::roomBytes(const Claim& room) const {
  if (room._issuer != this) return 0;
  const auto found = _entries.find(room._id);
  return found != _entries.end() && found->second.state == State::room ? found->second.bytes : 0;
}

void PictureDecodeQueue::end(quint64 id) {
  const auto found = _entries.find(id);
  if (found == _entries.end()) return;
  Entry& entry = found->second;
  switch (entry.state) {
    case State::waiting:
      std::erase(_waiting, id);
      _entries.erase(found);
      // The next in line may fit where this one did not.
      wakeLater();
      return;
    case State::queued:
      std::erase(_queue, id);
      [[fallthrough]];
    case State::room:
      hold(-entry.bytes, entry.priority);
      _entries.erase(found);
      wakeLater();
      return;
    case State::running:
      // The worker cannot be stopped: its bytes stay held until it ends, its result goes nowhere.
      entry.decoded = {};
      return;
  }
}

void PictureDecodeQueue::startNext() {
  while (_running < _threads && !_queue.empty()) {
    const quint64 id = _queue.front();
    _queue.pop_front();
    Entry& entry = _entries.at(id);
    entry.state = State::running;
    ++_running;
    ++_started;
    // The picture comes back to this thread by a queued call, dropped if the queue has gone by
    // then (it waits for its workers first). Both ways carry their order for the sanitiser.
    _pool.start(thread_handoff::Carry(
        [this, id, bytes = std::exchange(entry.data, {}), shown = entry.shown] {
          QImage picture;
          try {
            picture = picture_decoding::decodeToFit(bytes, shown);
          } catch (...) {
            // A decoding that threw (out of memory, say) gave no picture: it ends as a null one.
          }
          thread_handoff::PostQueued(
              this, [this, id, picture = std::move(picture)] { finished(id, picture); });
        }));
  }
}

void PictureDecodeQueue::finished(quint64 id, const QImage& picture) {
  const auto found = _entries.find(id);
  if (found == _entries.end()) return;
  Decoded decoded = std::move(found->second.decoded);
  hold(-found->second.bytes, found->second.priority);
  _entries.erase(found);
  --_running;
  startNext();
  wakeLater();
  // Last: the owner may queue again from here.
  if (decoded) decoded(picture);
}

void PictureDecodeQueue::hold(qint64 bytes, Priority priority) {
  _held += bytes;
  if (priority != Priority::onScreen) _heldOffScreen += bytes;
  _mostHeld = std::max(_mostHeld, _held);
}

void PictureDecodeQueue::wakeLater() {
  if (!_waiting.empty()) _wake.post();
}

std::deque<quint64>::iterator PictureDecodeQueue::nextGiven() {
  bool newRoomRefused = false;
  for (auto next = _waiting.begin(); next != _waiting.end(); ++next) {
    Entry& asked = _entries.at(*next);
    if (asked.resized != 0) {
      // A growth that cannot be given waits without holding up the others: those that can end
      // go on, and give their room back.
      Entry* kept = roomEntry(asked.resized);
      if (kept == nullptr || grow(*kept, asked.bytes, asked.most)) return next;
      continue;
    }
    // New rooms in the order of the line: one that is refused keeps the later ones waiting.
    if (newRoomRefused) continue;
    if (fitsBeside(asked.bytes, 0, asked.priority) &&
        everyRoomCanEnd(asked.bytes, asked.most, asked.priority)) {
      return next;
    }
    newRoomRefused = true;
  }
  return _waiting.end();
}

void PictureDecodeQueue::wake() {
  // Each that may be given gets its room at once, so that nobody who comes while its bytes are on
  // their way can take it.
  for (auto next = nextGiven(); next != _waiting.end(); next = nextGiven()) {
    const auto wait = _entries.find(*next);
    Entry& asked = wait->second;
    _waiting.erase(next);
    if (asked.resized != 0) {
      // Grown already; a room that ended meanwhile leaves its wait unanswered.
      Grown grown = roomEntry(asked.resized) != nullptr ? std::move(asked.grown) : Grown();
      _entries.erase(wait);
      if (grown) grown();
      continue;
    }
    const qint64 bytes = asked.bytes;
    const qint64 most = asked.most;
    const Priority priority = asked.priority;
    RoomMade roomMade = std::move(asked.roomMade);
    _entries.erase(wait);
    // The room is a claim of its own: the wait's claim ends nothing any more.
    Claim room = keepRoom(bytes, most, priority);
    if (roomMade) roomMade(std::move(room));
  }
}

PictureDecodeQueue& PictureDecodeQueue::shared() {
  static PictureDecodeQueue* const queue = [] {
    auto* made = new PictureDecodeQueue(sharedBudget, sharedThreads, sharedOnScreenShare);
    // Its workers end with the application, before the image readers they use go.
    qAddPostRoutine([] { shared()._pool.waitForDone(); });
    return made;
  }();
  return *queue;
}
