#include "commons/widgets/picture_decode_queue.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "commons/widgets/picture_decoding.h"

PictureDecodeQueue::Claim::Claim(Claim&& other) noexcept
    : _queue(std::exchange(other._queue, nullptr)), _id(other._id) {}

PictureDecodeQueue::Claim& PictureDecodeQueue::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    reset();
    _queue = std::exchange(other._queue, nullptr);
    _id = other._id;
  }
  return *this;
}

void PictureDecodeQueue::Claim::reset() {
  if (PictureDecodeQueue* queue = std::exchange(_queue, nullptr)) queue->end(_id);
}

PictureDecodeQueue::PictureDecodeQueue(qint64 budgetBytes, int threads, QObject* parent)
    : QObject(parent), _budget(budgetBytes), _threads(std::max(threads, 1)) {
  _pool.setMaxThreadCount(_threads);
}

PictureDecodeQueue::~PictureDecodeQueue() { _pool.waitForDone(); }

PictureDecodeQueue::Claim PictureDecodeQueue::decode(const QByteArray& bytes, QSize shown,
                                                     Decoded decoded) {
  if (!fits(bytes.size())) return {};
  return enqueue(bytes, shown, std::move(decoded));
}

bool PictureDecodeQueue::fits(qint64 bytes) const {
  // Those who wait for room go first; bytes that arrive meanwhile wait behind them.
  return _waiting.empty() && (_held == 0 || _held + bytes <= _budget);
}

PictureDecodeQueue::Claim PictureDecodeQueue::takeRoom(qint64 bytes) {
  if (!fits(bytes)) return {};
  return keepRoom(bytes);
}

PictureDecodeQueue::Claim PictureDecodeQueue::keepRoom(qint64 bytes) {
  _held += bytes;
  return Claim(this, add(Entry{.state = State::room, .bytes = bytes}));
}

quint64 PictureDecodeQueue::add(Entry entry) {
  const quint64 id = ++_lastId;
  _entries.emplace(id, std::move(entry));
  return id;
}

PictureDecodeQueue::Claim PictureDecodeQueue::decode(Claim room, const QByteArray& bytes,
                                                     QSize shown, Decoded decoded) {
  const auto found = room._queue == this ? _entries.find(room._id) : _entries.end();
  if (found == _entries.end() || found->second.state != State::room) {
    return decode(bytes, shown, std::move(decoded));
  }
  // The room becomes the decoding: what the bytes take is held instead of what was kept.
  room.reset();
  return enqueue(bytes, shown, std::move(decoded));
}

PictureDecodeQueue::Claim PictureDecodeQueue::enqueue(const QByteArray& bytes, QSize shown,
                                                      Decoded decoded) {
  const quint64 id = add(Entry{.state = State::queued,
                               .bytes = bytes.size(),
                               .data = bytes,
                               .shown = shown,
                               .decoded = std::move(decoded)});
  _held += bytes.size();
  _queue.push_back(id);
  startNext();
  return Claim(this, id);
}

PictureDecodeQueue::Claim PictureDecodeQueue::waitForRoom(qint64 bytes, RoomMade roomMade) {
  const quint64 id =
      add(Entry{.state = State::waiting, .bytes = bytes, .roomMade = std::move(roomMade)});
  _waiting.push_back(id);
  wakeLater();
  return Claim(this, id);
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
      _held -= entry.bytes;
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
    // The result comes back to this thread through the watcher, which goes with the queue.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, id] {
      watcher->deleteLater();
      finished(id, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&_pool, picture_decoding::decodeToFit,
                                         std::exchange(entry.data, {}), entry.shown));
  }
}

void PictureDecodeQueue::finished(quint64 id, const QImage& picture) {
  const auto found = _entries.find(id);
  if (found == _entries.end()) return;
  Decoded decoded = std::move(found->second.decoded);
  _held -= found->second.bytes;
  _entries.erase(found);
  --_running;
  startNext();
  wakeLater();
  // Last: the owner may queue again from here.
  if (decoded) decoded(picture);
}

void PictureDecodeQueue::wakeLater() {
  if (_wakePosted || _waiting.empty()) return;
  _wakePosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        _wakePosted = false;
        wake();
      },
      Qt::QueuedConnection);
}

void PictureDecodeQueue::wake() {
  // In the order asked, as long as the first in line fits; each gets its room at once, so that
  // nobody who comes while its bytes are on their way can take it.
  while (!_waiting.empty()) {
    const auto wait = _entries.find(_waiting.front());
    const qint64 bytes = wait->second.bytes;
    if (_held > 0 && _held + bytes > _budget) return;
    RoomMade roomMade = std::move(wait->second.roomMade);
    _waiting.pop_front();
    _entries.erase(wait);
    // The room is a claim of its own: the wait's claim ends nothing any more.
    Claim room = keepRoom(bytes);
    if (roomMade) roomMade(std::move(room));
  }
}

PictureDecodeQueue& PictureDecodeQueue::shared() {
  static PictureDecodeQueue* const queue = [] {
    auto* made = new PictureDecodeQueue(sharedBudget, sharedThreads);
    // Its workers end with the application, before the image readers they use go.
    qAddPostRoutine([] { shared()._pool.waitForDone(); });
    return made;
  }();
  return *queue;
}
