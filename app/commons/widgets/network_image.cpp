#include "commons/widgets/network_image.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "commons/utils/assets.h"

namespace {

QNetworkAccessManager& network() {
  static auto* manager = new QNetworkAccessManager();
  return *manager;
}

// Pictures already loaded, by address (UI thread only).
QHash<QString, QImage>& loaded() {
  static QHash<QString, QImage> pictures;
  return pictures;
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

void NetworkImage::setUrl(const QString& url) {
  if (url == _url) return;
  _url = url;
  _picture = QImage();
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
  if (const auto found = loaded().constFind(url); found != loaded().constEnd()) {
    _picture = *found;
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
  QImage picture;
  if (reply->error() == QNetworkReply::NoError) picture.loadFromData(reply->readAll());
  if (!picture.isNull()) {
    loaded().insert(_url, picture);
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
