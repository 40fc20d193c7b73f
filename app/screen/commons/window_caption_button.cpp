/*
 * Paints a caption glyph around the button's centre, with a background only while the pointer is
 * over it. The kind selects the glyph and the hover colours, and setKind repaints, so one button
 * can switch between maximise and restore.
 */
#include "screen/commons/window_caption_button.h"

#include <QPainter>

WindowCaptionButton::WindowCaptionButton(Kind kind, QWidget* parent)
    : HoverTappableWidget(parent), _kind(kind) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(buttonWidth, buttonHeight);
}

void WindowCaptionButton::setKind(Kind kind) {
  _kind = kind;
  update();
}

void WindowCaptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool close = _kind == Kind::close;
  if (isHovered())
    painter.fillRect(rect(), close ? QColor::fromRgba(0xFFE81123) : QColor(0, 0, 0, 26));
  painter.setPen(QPen(close && isHovered() ? QColor(Qt::white) : QColor::fromRgba(0xFF333333), 1));
  painter.setBrush(Qt::NoBrush);
  // For the 46×32 button the centre is (23, 16), so the minimise line runs from x = 18 to x = 28.
  const QPointF c = QRectF(rect()).center();
  constexpr qreal h = 5;  // half the glyph's size
  switch (_kind) {
    case Kind::minimize:
      painter.drawLine(c + QPointF(-h, 0), c + QPointF(h, 0));
      break;
    case Kind::maximize:
      painter.drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
      break;
    case Kind::restore:
      // The front square covers (18, 13) to (26, 21); the polyline then draws only the visible
      // edges of the one behind it, from (20, 13) over (20, 11), (28, 11) and (28, 19) to (26,
      // 19).
      painter.drawRect(QRectF(c.x() - h, c.y() - h + 2, 2 * h - 2, 2 * h - 2));
      painter.drawPolyline(
          QPolygonF({c + QPointF(-h + 2, -h + 2), c + QPointF(-h + 2, -h), c + QPointF(h, -h),
                     c + QPointF(h, h - 2), c + QPointF(h - 2, h - 2)}));
      break;
    case Kind::close:
      painter.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
      painter.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
      break;
  }
}
