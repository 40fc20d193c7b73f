/*
 * Paints a fraction as a ring with its percentage in the centre. The constructor settles the value
 * once, and paintEvent() draws track, arc and label from it.
 */
#include "commons/widgets/varno_progress_ring.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "commons/widgets/varno_style.h"

namespace {
constexpr QRgb kTrackColor = 0xFFB8C7CB;
constexpr QRgb kProgressColor = 0xFF448AFF;
}  // namespace

// NaN is tested apart because it fails the comparisons inside std::clamp and would come out
// unchanged.
VarnoProgressRing::VarnoProgressRing(double value, QWidget* parent)
    : QWidget(parent), _value(std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0)) {
  setFixedSize(2 * radius, 2 * radius);
  setAttribute(Qt::WA_TranslucentBackground);
}

QString VarnoProgressRing::label() const {
  return QString::number(_value * 100, 'f', 2) + QLatin1Char('%');
}

void VarnoProgressRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on its path, so half its width comes off each side to keep the stroke
  // inside the widget.
  const qreal inset = lineWidth / 2.0;
  const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  painter.setPen(QPen(QColor(kTrackColor), lineWidth));
  painter.drawEllipse(ring);
  // Spans are in sixteenths of a degree and negative ones run clockwise: 0.25 gives -1440, a
  // quarter turn.
  if (_value > 0) {
    painter.setPen(QPen(QColor(kProgressColor), lineWidth, Qt::SolidLine, Qt::FlatCap));
    // From twelve o'clock, clockwise.
    painter.drawArc(ring, 90 * 16, -qRound(_value * 360 * 16));
  }
  painter.setFont(varnoFont(20, QFont::Medium));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, label());
}
