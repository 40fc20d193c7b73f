#include "commons/widgets/picture_fetch.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "commons/network/reader/answer_reader.h"

// The room the pictures' queue keeps for pictures on screen holds one fetch at its most.
static_assert(PictureDecodeQueue::sharedOnScreenShare ==
              PictureFetch::maxBytes + PictureFetch::readAhead);

PictureFetch::PictureFetch(const QUrl& address, Priority priority, PictureDecodeQueue::Claim room,
                           Done done, QObject* parent)
    : QObject(parent),
      _address(address),
      _priority(priority),
      _done(std::move(done)),
      _room(std::move(room)) {
  _slot = PictureFetchSlots::shared().ask(_address, _priority == Priority::onScreen,
                                          [this] { slotTaken(); });
}

PictureFetch::~PictureFetch() { release(); }

TransferRateGuard::Limits& PictureFetch::minimumRate() {
  static TransferRateGuard::Limits limits;
  return limits;
}

std::chrono::milliseconds& PictureFetch::deadline() {
  static std::chrono::milliseconds limit{60'000};
  return limit;
}

void PictureFetch::slotTaken() {
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  // Room given with the fetch becomes its read-ahead, or goes when it cannot.
  // Until its length is announced, a fetch may grow to the most a picture may be.
  if (_room && !queue.resize(_room, readAhead, mostRoom())) _room.reset();
  if (!_room) _room = queue.takeRoom(readAhead, mostRoom(), _priority);
  if (_room) {
    start();
    return;
  }
  _waiting = queue.waitForRoom(
      readAhead,
      [this](PictureDecodeQueue::Claim room) {
        _waiting.reset();
        _room = std::move(room);
        start();
      },
      _priority, mostRoom());
}

void PictureFetch::start() {
  // Redirects are followed while they are no less safe (never from HTTPS to plain HTTP).
  NetworkRequest request{.url = _address, .followRedirects = true, .idleTimeout = idleTimeout};
  auto* reply = new NetworkReply(AnswerReader::gui(), std::move(request));
  _reply = reply;
  // What the reply holds unread stays within the room kept ahead of the bytes read.
  reply->setReadBufferSize(readAhead);
  connect(reply, &NetworkReply::metaDataChanged, this, [this] { announced(); });
  connect(reply, &NetworkReply::readyRead, this, [this] { take(); });
  connect(reply, &NetworkReply::finished, this, [this] {
    _replyEnded = true;
    const NetworkReply::Failure failure = _reply->failure();
    const int status = _reply->hasHead() ? _reply->status() : 0;
    if (failure != NetworkReply::Failure::none || status < 200 || status > 299) {
      fail(passing(failure, status));
      return;
    }
    take();
  });
  // A peer that trickles the picture would keep its slot, its room and the placeholder for ever.
  guardTransferRate(reply, minimumRate(), [this] { fail(true); });
  _deadline.start(deadline(), [this] { fail(true); });
}

void PictureFetch::announced() {
  // An answer other than the picture is the end of the fetch; its body is not read.
  if (const int status = _reply->status(); status < 200 || status > 299) {
    fail(passing(NetworkReply::Failure::none, status));
    return;
  }
  const std::optional<qint64> announcedLength = _reply->contentLength();
  if (!announcedLength) return;
  const qint64 length = *announcedLength;
  if (length > maxBytes) {
    fail(false);
    return;
  }
  _announced = length;
  // The fetch grows no further than the length, and a short picture keeps no more room than it
  // takes.
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  queue.resize(_room, std::min(roomFor(_fetched.size()), queue.roomBytes(_room)), mostRoom());
}

qint64 PictureFetch::roomFor(qint64 after) const {
  const qint64 most = std::max(after, _announced.value_or(std::numeric_limits<qint64>::max()));
  return std::min(after + readAhead, most);
}

qint64 PictureFetch::mostRoom() const {
  return _announced ? std::max(*_announced, qint64(_fetched.size())) : maxBytes + readAhead;
}

void PictureFetch::waitForGrowth(qint64 wanted) {
  _waiting = PictureDecodeQueue::shared().waitToResize(
      _room, wanted,
      [this] {
        _waiting.reset();
        take();
      },
      _priority, mostRoom());
}

bool PictureFetch::passing(NetworkReply::Failure failure, int status) {
  // The server's refusal of the address (not found, forbidden, gone: a status from 400 to 499)
  // is its answer, and so is an address of a scheme no reader speaks; the rest (the link, a
  // time-out, the server's own trouble) may pass.
  if (failure == NetworkReply::Failure::none) return status < 400 || status >= 500;
  return failure != NetworkReply::Failure::unsupported;
}

void PictureFetch::take() {
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  while (_reply && !_waiting) {
    const qint64 available = _reply->bytesAvailable();
    if (available <= 0) break;
    const qint64 after = _fetched.size() + available;
    if (after > maxBytes) {
      fail(false);
      return;
    }
    const qint64 wanted = roomFor(after);
    if (wanted > queue.roomBytes(_room) && !queue.resize(_room, wanted, mostRoom())) {
      // Read no further until the room has grown: the peer waits meanwhile.
      waitForGrowth(wanted);
      return;
    }
    _fetched += _reply->read(available);
  }
  if (_reply && !_waiting && _replyEnded) succeed();
}

void PictureFetch::succeed() {
  PictureDecodeQueue::shared().resize(_room, _fetched.size());
  std::optional<Fetched> fetched(Fetched{std::exchange(_fetched, {}), std::move(_room)});
  release();
  const Done done = std::exchange(_done, {});
  if (done) done(std::move(fetched));
}

void PictureFetch::fail(bool passing) {
  _mayTryAgain = passing;
  release();
  const Done done = std::exchange(_done, {});
  if (done) done(std::nullopt);
}

void PictureFetch::release() {
  _deadline.stop();
  if (NetworkReply* reply = _reply) {
    _reply = nullptr;
    reply->disconnect(this);
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
  }
  _waiting.reset();
  _room.reset();
  _slot.reset();
  _fetched.clear();
}
