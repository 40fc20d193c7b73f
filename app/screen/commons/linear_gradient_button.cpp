/*
 * Paints a gradient button inside a widget that is larger than the visible box, to leave room for
 * the shadow, and forwards taps to the callback given at construction.
 */
#include "screen/commons/linear_gradient_button.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr int shadowBlur = 4;
}  // namespace

LinearGradientButton::LinearGradientButton(const QString& text, VarnoTextStyle textStyle, int width,
                                           int height, qreal radius, std::function<void()> onTap,
                                           QWidget* parent)
    : TappableWidget(parent), _text(text), _style(textStyle), _radius(radius) {
  // The shadow margin is added on both sides: a button of 100 by 40 takes 108 by 48 in a layout.
  setFixedSize(width + 2 * shadowBlur, height + 2 * shadowBlur);
  setCursor(Qt::PointingHandCursor);
  // An empty std::function throws when called, so without a callback nothing is connected.
  if (onTap) connect(this, &TappableWidget::tapped, this, std::move(onTap));
}

void LinearGradientButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(shadowBlur, shadowBlur, -shadowBlur, -shadowBlur);
  // Drawn before the box, which then covers the shadow's inner part.
  paintSoftShadow(painter, box, _radius, QColor(0, 0, 0, 40), shadowBlur, QPointF(0, 1));
  QLinearGradient gradient(box.topLeft(), box.topRight());
  gradient.setColorAt(0, QColor::fromRgba(gradientStart));
  gradient.setColorAt(1, QColor::fromRgba(gradientEnd));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(box, _radius, _radius);
  painter.setFont(_style.font());
  painter.setPen(_style.color);
  painter.drawText(box, Qt::AlignCenter, _text);
}
