/*
 * Paints a one-pixel line along the top of its widget; a larger thickness only adds empty height
 * below it.
 */
#include "screen/commons/line.h"

#include <QPainter>

Line::Line(int thickness, QWidget* parent) : QWidget(parent) {
  setFixedHeight(thickness);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Line::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(0xFFEDEDED));
}
