/*
 * Draws a named asset at a fixed widget size, rendering it at each paint for the current pixel
 * ratio; a new name needs only a repaint, since the size stays.
 */
#include "commons/widgets/asset_image.h"

#include <QPainter>

#include "commons/utils/assets.h"

AssetImage::AssetImage(const QString& assetName, QSize size, QWidget* parent)
    : TappableWidget(parent), _assetName(assetName) {
  setFixedSize(size);
}

void AssetImage::setAssetName(const QString& assetName) {
  if (_assetName == assetName) return;
  _assetName = assetName;
  update();
}

void AssetImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), assets::render(_assetName, size(), devicePixelRatioF()));
}
