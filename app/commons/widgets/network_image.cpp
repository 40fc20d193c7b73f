#include "commons/widgets/network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <cmath>
#include <optional>
#include <utility>

#include "commons/utils/assets.h"
#include "commons/utils/clock.h"
#include "commons/widgets/picture_cache.h"

namespace {

QString keyFor(QSize shown, const QString& url) {
  return QStringLiteral("%1x%2 ").arg(shown.width()).arg(shown.height()) + url;
}

}  // namespace

NetworkImage::NetworkImage(const QString& placeholderAsset, QSize size, QWidget* parent)
    : QWidget(parent), _placeholder(placeholderAsset) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Without a size of its own the picture takes the geometry its parent gives it.
  if (size.isValid()) setFixedSize(size);
}

NetworkImage::~NetworkImage() { dropFetch(); }

void NetworkImage::dropFetch() {
  delete std::exchange(_fetch, nullptr);
  _trial.reset();
}

PictureDecodeQueue::Priority NetworkImage::priority() const {
  return inSight() ? PictureDecodeQueue::Priority::onScreen : PictureDecodeQueue::Priority::queued;
}

bool NetworkImage::inSight() const {
  if (!isVisible()) return false;
  // Not scrolled out of sight: some of it lies within each of its parents up to its window. (The
  // region Qt says is visible would also take out the opaque siblings over it, at a cost of a
  // step for each sibling: a list of thousands of pictures would pay that at every fetch.)
  QRect shown = rect();
  for (const QWidget* at = this; !at->isWindow(); at = at->parentWidget()) {
    shown = shown.translated(at->pos()) & at->parentWidget()->rect();
    if (shown.isEmpty()) return false;
  }
  return true;
}

QSize NetworkImage::shownPixels() const {
  const qreal ratio = devicePixelRatioF();
  return {int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))};
}

bool NetworkImage::hasSize() const {
  // Set by any resize or geometry, a fixed size and a layout's included; the size a widget has
  // without it is Qt's default, which says nothing of the size it will be shown at.
  return testAttribute(Qt::WA_Resized) && !size().isEmpty();
}

bool NetworkImage::outgrown() const {
  if (_picture.isNull()) return true;
  // A picture was cut down only where it meets the size it was decoded for; one smaller than
  // that on both sides is whole, and a larger widget would show no more of it.
  const QSize shown = shownPixels();
  const bool widerNeeded =
      _picture.width() >= _decodedFor.width() && shown.width() > _decodedFor.width();
  const bool tallerNeeded =
      _picture.height() >= _decodedFor.height() && shown.height() > _decodedFor.height();
  if (!widerNeeded && !tallerNeeded) return false;
  const QSize wanted = _picture.size().scaled(shown, Qt::KeepAspectRatio);
  return wanted.width() > _picture.width() || wanted.height() > _picture.height();
}

bool NetworkImage::loading() const {
  return _fetch != nullptr || _decodingFor.isValid() || _waiting || _resized.isActive();
}

QString NetworkImage::cacheKey(const QString& url) const { return keyFor(shownPixels(), url); }

void NetworkImage::setUrl(const QString& url) {
  if (url == _url) {
    tryAgain();
    return;
  }
  _url = url;
  _picture = QImage();
  _decodedFor = QSize();
  _fetched.clear();
  _decodingFor = QSize();
  _decoding.reset();
  _waiting.reset();
  _room.reset();
  _failed = false;
  _mayTryAgain = false;
  _reported = false;
  _resized.stop();
  _retry.stop();
  _watch.reset();
  dropFetch();
  update();
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  if (url.isEmpty() || !address.isValid() || address.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    fail(false);
    return;
  }
  // Another picture of the address failed, gave its trial back or succeeded: the news of other
  // addresses never comes here.
  _watch = PictureRetries::shared().watch(url, [this] {
    if (isVisible()) tryAgain();
  });
  load();
}

void NetworkImage::load() {
  if (_url.isEmpty() || _failed || _fetch || _decodingFor.isValid() || _waiting) return;
  if (!_picture.isNull() && !outgrown()) return;
  const bool sized = hasSize();
  if (sized) {
    if (std::optional<QImage> found = PictureCache::shared().find(cacheKey(_url))) {
      _room.reset();
      _picture = std::move(*found);
      _decodedFor = shownPixels();
      update();
      reportLoad(true);
      return;
    }
  }
  if (_fetched.isEmpty())
    _fetched = PictureCache::shared().findFetched(_url).value_or(QByteArray());
  if (_fetched.isEmpty()) {
    // The bytes count among those waiting to be decoded as they arrive: the fetch keeps room
    // for them (see PictureFetch), or waits its turn.
    fetch();
    return;
  }
  // Bytes at hand wait for the widget's first size (its resize calls again), outside the room of
  // those to be decoded.
  if (!sized) {
    _room.reset();
    return;
  }
  decode(std::exchange(_fetched, {}), shownPixels());
}

void NetworkImage::fetch() {
  if (!PictureRetries::shared().begin(_url, _trial)) {
    _room.reset();
    fail(true);
    return;
  }
  _fetchBegunAt = Clock::instance().now();
  _fetch = new PictureFetch(
      QUrl(_url), priority(), std::move(_room),
      [this](std::optional<PictureFetch::Fetched> fetched) { this->fetched(std::move(fetched)); },
      this);
}

TransferRateGuard::Limits& NetworkImage::fetchMinimumRate() { return PictureFetch::minimumRate(); }

std::chrono::milliseconds& NetworkImage::fetchDeadline() { return PictureFetch::deadline(); }

void NetworkImage::fetched(std::optional<PictureFetch::Fetched> fetched) {
  // Called from within the fetch: it goes once it has returned.
  PictureFetch* const fetch = std::exchange(_fetch, nullptr);
  fetch->deleteLater();
  if (!fetched) {
    // A failure on the way pauses the address before the trial goes, so that the trial's end
    // announces nothing of its own.
    const bool mayTryAgain = fetch->mayTryAgain();
    if (mayTryAgain) PictureRetries::shared().failed(_url, _fetchBegunAt);
    _trial.reset();
    fail(mayTryAgain);
    return;
  }
  PictureRetries::shared().succeeded(_url);
  _trial.reset();
  _fetched = std::move(fetched->bytes);
  _room = std::move(fetched->room);
  if (!_resized.isActive()) load();
}

void NetworkImage::decode(const QByteArray& bytes, QSize shown) {
  PictureDecodeQueue& queue = PictureDecodeQueue::shared();
  // The picture comes back from the event loop, and only while the claim on it is held: the
  // claim goes with the address and with the widget.
  auto done = [this, bytes, shown](const QImage& picture) {
    _decoding.reset();
    _decodingFor = QSize();
    decoded(bytes, shown, picture);
  };
  _decoding = _room ? queue.decode(std::move(_room), bytes, shown, std::move(done), priority())
                    : queue.decode(bytes, shown, std::move(done), priority());
  if (_decoding) {
    _decodingFor = shown;
    return;
  }
  // No room for the bytes: they are let go rather than held while others are decoded, and taken
  // again (from the cache, or fetched) when the widget's turn comes.
  _waiting = queue.waitForRoom(
      bytes.size(), [this](PictureDecodeQueue::Claim room) { roomMade(std::move(room)); },
      priority());
}

void NetworkImage::roomMade(PictureDecodeQueue::Claim room) {
  _waiting.reset();
  _room = std::move(room);
  // The room goes to the decoding or to the fetch that takes the next step.
  load();
  _room.reset();
}

void NetworkImage::decoded(const QByteArray& bytes, QSize shown, const QImage& picture) {
  if (picture.isNull()) {
    fail(false);
    return;
  }
  PictureCache::shared().insert(keyFor(shown, _url), picture);
  // A picture cut down to fit keeps its bytes, so that a larger widget can decode it again.
  if (picture.width() >= shown.width() || picture.height() >= shown.height()) {
    PictureCache::shared().insertFetched(_url, bytes);
  }
  _picture = picture;
  _decodedFor = shown;
  update();
  emit pictureDecoded(picture.size());
  reportLoad(true);
  // The widget may have grown while the picture was decoded.
  if (!_resized.isActive()) load();
}

void NetworkImage::fail(bool mayTryAgain) {
  // A picture already shown (fetched again for a larger size) stays.
  _failed = true;
  _mayTryAgain = mayTryAgain;
  reportLoad(false);
  if (mayTryAgain) tryAgain();
}

void NetworkImage::tryAgain() {
  if (!_failed || !_mayTryAgain) return;
  const PictureRetries& retries = PictureRetries::shared();
  if (retries.paused(_url)) {
    // A picture in sight comes back by itself once the pause is over, so that it shows again as
    // soon as its host answers; the others when they are next shown. A trial under way tells its
    // outcome (PictureRetries::watch).
    const std::chrono::milliseconds left = retries.pauseLeft(_url);
    const std::chrono::milliseconds due = Clock::instance().now() + left;
    // Waiting already for the end of this pause (the news of its own failure comes after it), the
    // wait stays as it is.
    if (isVisible() && left > std::chrono::milliseconds(0) &&
        (!_retry.isActive() || _retry.due() != due)) {
      _retry.start(due, [this] {
        if (isVisible()) tryAgain();
      });
    }
    return;
  }
  _retry.stop();
  _failed = false;
  _mayTryAgain = false;
  // The new attempt's end is reported as the first one's was.
  _reported = false;
  load();
}

void NetworkImage::reportLoad(bool loaded) {
  if (_reported) return;
  _reported = true;
  emit loadFinished(loaded);
}

void NetworkImage::setCornerRadius(qreal radius) {
  _radius = radius;
  update();
}

void NetworkImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  tryAgain();
}

void NetworkImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (hasSize()) tryAgain();
  if (_url.isEmpty() || _failed || !hasSize()) return;
  // Bytes that waited for a size, or a picture the widget has outgrown: decoded once the
  // resizes of a layout pass or of a dragged window have settled, not at each of them.
  if (_picture.isNull() ? _fetched.isEmpty() : !outgrown()) return;
  _resized.start(resizeSettling, [this] { load(); });
}

void NetworkImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!_picture.isNull()) {
    const QSize fitted = _picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    if (_radius > 0) {
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath clip;
      clip.addRoundedRect(QRectF(target), _radius, _radius);
      painter.setClipPath(clip);
    }
    painter.drawImage(target, _picture);
    return;
  }
  painter.drawImage(rect(), assets::render(_placeholder, size(), devicePixelRatioF()));
}
