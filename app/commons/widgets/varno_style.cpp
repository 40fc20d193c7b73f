/*
 * Drawing helpers shared by the widgets: one builds the font, one traces a box with separate
 * corner radii, one paints a shadow as stacked outlines. They keep no state between calls.
 */
#include "commons/widgets/varno_style.h"

#include <QPainter>
#include <algorithm>

QFont varnoFont(qreal pixelSize, QFont::Weight weight) {
  QFont font;
  font.setFamilies({QStringLiteral("NotoSansSC"), QStringLiteral("Noto Sans CJK SC")});
  // Qt accepts only pixel sizes above zero, so tiny sizes are raised to 1.
  font.setPixelSize(std::max(1, qRound(pixelSize)));
  font.setWeight(weight);
  return font;
}

QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii) {
  const qreal limit = std::min(rect.width(), rect.height()) / 2;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires, when the box has a negative side. In a 100 by 40 box a radius of 30 becomes 20.
  const auto clamp = [limit](qreal r) { return std::clamp(r, 0.0, std::max(0.0, limit)); };
  const qreal tl = clamp(radii.topLeft), tr = clamp(radii.topRight);
  const qreal br = clamp(radii.bottomRight), bl = clamp(radii.bottomLeft);
  QPainterPath path;
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  // arcTo() takes the box of the whole circle, hence twice the radius; -90 sweeps clockwise, as
  // the outline runs.
  if (tr > 0) path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  if (br > 0) path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  if (bl > 0) path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  if (tl > 0) path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, const QColor& color,
                     int blur, QPointF offset) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const QRectF shifted = box.translated(offset);
  const qreal alpha = color.alphaF();
  QColor ring = color;
  for (int step = 1; step <= blur; ++step) {
    // Opacity falls with the square of the distance: with a blur of 4, the first ring gets 0.64 of
    // the starting strength and the last 0.04.
    const qreal fade = 1.0 - qreal(step) / (blur + 1);
    ring.setAlphaF(alpha * 0.45 * fade * fade);
    painter.setPen(QPen(ring, 1.0));
    // Half a pixel less centres each one-pixel pen so that neighbouring rings meet without
    // overlapping along the sides.
    const qreal out = step - 0.5;
    painter.drawRoundedRect(shifted.adjusted(-out, -out, out, out), radius + out, radius + out);
  }
  painter.restore();
}
