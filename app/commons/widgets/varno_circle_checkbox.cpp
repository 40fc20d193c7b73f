/*
 * Shows a round mark beside a label, as a display only: it handles no mouse events, and its value
 * changes through setValue, which repaints but notifies nobody. Painting draws the ring first and
 * adds the disc only when the value is set.
 */
#include "commons/widgets/varno_circle_checkbox.h"

#include <QHBoxLayout>
#include <QPainter>

#include "commons/widgets/varno_style.h"

VarnoCircleCheckbox::VarnoCircleCheckbox(bool value, QWidget* label, QWidget* parent)
    : QWidget(parent), _value(value) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setMinimumHeight(circleSize);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(circleSize + gap, 0, 0, 0);
  row->setSpacing(0);
  if (label != nullptr) row->addWidget(label, 0, Qt::AlignVCenter);
}

void VarnoCircleCheckbox::setValue(bool value) {
  if (value == _value) return;
  _value = value;
  update();
}

QRect VarnoCircleCheckbox::circleRect() const {
  return {0, (height() - circleSize) / 2, circleSize, circleSize};
}

void VarnoCircleCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(VarnoColors::accent);
  // Half of the 1-wide pen falls on each side of the path, so the ellipse moves in by 0.5 to keep
  // its border inside the circle's square.
  const QRectF circle = QRectF(circleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(_value ? accent : QColor::fromRgba(VarnoColors::border), 1.0));
  painter.setBrush(Qt::white);
  painter.drawEllipse(circle);
  if (!_value) return;
  // The disc sits 1.4 inside the circle's inner edge (inside its 1-wide border).
  const qreal inset = 1.0 + discInset;
  // Without a pen the disc ends exactly at its inset; an outline would widen it.
  painter.setPen(Qt::NoPen);
  painter.setBrush(accent);
  painter.drawEllipse(QRectF(circleRect()).adjusted(inset, inset, -inset, -inset));
}
