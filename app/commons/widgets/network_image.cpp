#include "commons/widgets/network_image.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

QNetworkAccessManager& manager() {
  // Parented to the application, so it goes before Qt's own teardown.
  static QPointer<QNetworkAccessManager> shared;
  if (!shared) shared = new QNetworkAccessManager(QCoreApplication::instance());
  return *shared;
}

// The pictures loaded so far, by address; a small bound keeps memory in check.
QHash<QString, QImage>& cache() {
  static QHash<QString, QImage> images;
  return images;
}

constexpr int cacheLimit = 64;

}  // namespace

NetworkImage::NetworkImage(const QString& url, QSize size, qreal radius, QWidget* parent)
    : QWidget(parent), _url(url), _size(size), _radius(radius) {
  setFixedSize(size);
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  start();
}

NetworkImage::~NetworkImage() {
  if (_reply) {
    _reply->disconnect(this);
    _reply->abort();
    _reply->deleteLater();
  }
}

void NetworkImage::start() {
  if (const auto cached = cache().constFind(_url); cached != cache().constEnd()) {
    _image = *cached;
    return;
  }
  const QUrl address(_url, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    return;
  }
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(30'000);
  _reply = manager().get(request);
  connect(_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > maxBytes && _reply) _reply->abort();
  });
  connect(_reply, &QNetworkReply::finished, this, &NetworkImage::finish);
}

void NetworkImage::finish() {
  QNetworkReply* reply = _reply.data();
  _reply = nullptr;
  if (reply == nullptr) return;
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) return;
  const QByteArray bytes = reply->read(maxBytes + 1);
  if (bytes.size() > maxBytes) return;
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) return;
  if (cache().size() >= cacheLimit) cache().clear();
  cache().insert(_url, image);
  _image = image;
  update();
  emit loaded();
}

void NetworkImage::paintEvent(QPaintEvent*) {
  if (_image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSize scaled = _image.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                     scaled);
  if (_radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(target), _radius, _radius);
    painter.setClipPath(clip);
  }
  painter.drawImage(target, _image);
}
