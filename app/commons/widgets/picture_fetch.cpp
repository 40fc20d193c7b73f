#include "commons/widgets/picture_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

QNetworkAccessManager& pictureNetwork() {
  static auto* manager = new QNetworkAccessManager();
  return *manager;
}

}  // namespace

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
  if (_room && !queue.resize(_room, readAhead)) _room.reset();
  if (!_room) _room = queue.takeRoom(readAhead);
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
      _priority);
}

void PictureFetch::start() {
  QNetworkRequest request(_address);
  request.setTransferTimeout(30'000);
  request.setPriority(_priority == Priority::onScreen ? QNetworkRequest::HighPriority
                                                      : QNetworkRequest::NormalPriority);
  QNetworkReply* reply = pictureNetwork().get(request);
  _reply = reply;
  // What the network stack holds unread stays within the room kept ahead of the bytes read.
  reply->setReadBufferSize(readAhead);
  connect(reply, &QNetworkReply::metaDataChanged, this, [this] { announced(); });
  connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
  connect(reply, &QNetworkReply::finished, this, [this] {
    _replyEnded = true;
    if (_reply->error() != QNetworkReply::NoError) {
      fail();
      return;
    }
    take();
  });
  // A peer that trickles the picture would keep its slot, its room and the placeholder for ever.
  guardTransferRate(reply, minimumRate(), [this] { fail(); });
  _deadline.start(deadline(), [this] { fail(); });
}

void PictureFetch::announced() {
  bool known = false;
  const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  if (!known || length < 0) return;
  if (length > maxBytes) {
    fail();
    return;
  }
  _announced = length;
  // A short picture keeps no more room than it takes.
  PictureDecodeQueue::shared().resize(
      _room, std::min(roomFor(_fetched.size()), PictureDecodeQueue::shared().roomBytes(_room)));
}

qint64 PictureFetch::roomFor(qint64 after) const {
  const qint64 most = std::max(after, _announced.value_or(std::numeric_limits<qint64>::max()));
  return std::min(after + readAhead, most);
}

void PictureFetch::take() {
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  while (_reply && !_waiting) {
    const qint64 available = _reply->bytesAvailable();
    if (available <= 0) break;
    const qint64 after = _fetched.size() + available;
    if (after > maxBytes) {
      fail();
      return;
    }
    const qint64 wanted = roomFor(after);
    if (!queue.resize(_room, wanted)) {
      // Read no further until the room has grown: the peer waits meanwhile.
      _waiting = queue.waitToResize(
          _room, wanted,
          [this] {
            _waiting.reset();
            take();
          },
          _priority);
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

void PictureFetch::fail() {
  release();
  const Done done = std::exchange(_done, {});
  if (done) done(std::nullopt);
}

void PictureFetch::release() {
  _deadline.stop();
  if (QNetworkReply* reply = _reply) {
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
