/*
 * Draws a named resource into a transparent image, choosing the SVG renderer or QImage by file
 * extension, and then recolours it if a tint is given. Parsed SVGs are kept for reuse, while other
 * images are loaded anew on each call.
 */
#include "commons/utils/assets.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace assets {

namespace {

// Parsed SVG documents by asset name; the UI thread is the only user.
QSvgRenderer* svgRenderer(const QString& assetName) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  auto found = cache.find(assetName);
  if (found == cache.end()) {
    auto renderer = std::make_shared<QSvgRenderer>(resourcePath(assetName));
    found = cache.insert(assetName, renderer);
  }
  // A document that failed to parse stays cached too, so it is not parsed again and keeps giving
  // null.
  return found.value()->isValid() ? found.value().get() : nullptr;
}

}  // namespace

QString resourcePath(const QString& assetName) { return QStringLiteral(":/") + assetName; }

QImage render(const QString& assetName, QSize logicalSize, qreal devicePixelRatio,
              std::optional<QColor> tint) {
  const QSize pixels = (QSizeF(logicalSize) * devicePixelRatio).toSize();
  // An empty size still gets one pixel, since QPainter cannot paint on a null image.
  QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Set before the painter opens, so drawing uses logical units: 20x20 at ratio 1.5 fills 30x30
  // pixels.
  image.setDevicePixelRatio(devicePixelRatio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF target(QPointF(0, 0), QSizeF(logicalSize));
  if (assetName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    if (QSvgRenderer* renderer = svgRenderer(assetName)) renderer->render(&painter, target);
  } else {
    const QImage source(resourcePath(assetName));
    if (!source.isNull()) painter.drawImage(target, source);
  }
  if (tint) {
    // SourceIn keeps the tint only in proportion to the alpha already drawn, so this must follow
    // the drawing.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(target, *tint);
  }
  return image;
}

}  // namespace assets
