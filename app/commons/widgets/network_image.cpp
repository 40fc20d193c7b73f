#include "commons/widgets/network_image.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <optional>

#include "commons/utils/assets.h"
#include "commons/widgets/picture_cache.h"
#include "commons/widgets/picture_decoding.h"

namespace {

QNetworkAccessManager& network() {
  static auto* manager = new QNetworkAccessManager();
  return *manager;
}

}  // namespace

NetworkImage::NetworkImage(const QString& placeholderAsset, QSize size, QWidget* parent)
    : QWidget(parent), _placeholder(placeholderAsset) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Without a size of its own the picture takes the geometry its parent gives it.
  if (size.isValid()) setFixedSize(size);
}

NetworkImage::~NetworkImage() {
  if (_reply) {
    _reply->disconnect(this);
    _reply->abort();
  }
}

QSize NetworkImage::shownPixels() const {
  const qreal ratio = devicePixelRatioF();
  return {int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))};
}

QString NetworkImage::cacheKey(const QString& url) const {
  const QSize shown = shownPixels();
  return QStringLiteral("%1x%2 ").arg(shown.width()).arg(shown.height()) + url;
}

void NetworkImage::setUrl(const QString& url) {
  if (url == _url) return;
  _url = url;
  _picture = QImage();
  ++_decoding;
  if (_reply) {
    _reply->disconnect(this);
    _reply->abort();
  }
  update();
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  if (url.isEmpty() || !address.isValid() || address.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    emit loadFinished(false);
    return;
  }
  if (std::optional<QImage> found = PictureCache::shared().find(cacheKey(url))) {
    _picture = std::move(*found);
    emit loadFinished(true);
    return;
  }
  QNetworkRequest request(address);
  request.setTransferTimeout(30'000);
  QNetworkReply* reply = network().get(request);
  _reply = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
    if (received > maxBytes || total > maxBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void NetworkImage::finished(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply != _reply) return;
  _reply = nullptr;
  if (reply->error() != QNetworkReply::NoError) {
    emit loadFinished(false);
    return;
  }
  // Decoded on a worker; the result comes back to this widget's thread through the watcher,
  // which goes with the widget, and counts only while the address is still the same.
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this,
          [this, watcher, url = _url, load = _decoding] {
            watcher->deleteLater();
            if (load == _decoding) decoded(url, watcher->result());
          });
  watcher->setFuture(
      QtConcurrent::run(picture_decoding::decodeToFit, reply->readAll(), shownPixels()));
}

void NetworkImage::decoded(const QString& url, const QImage& picture) {
  if (!picture.isNull()) {
    PictureCache::shared().insert(cacheKey(url), picture);
    _picture = picture;
    update();
  }
  emit loadFinished(!picture.isNull());
}

void NetworkImage::setCornerRadius(qreal radius) {
  _radius = radius;
  update();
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
