/*
 * Turns mouse events into taps and tracks hovering, repainting on each change.
 */
#include "commons/widgets/tappable_widget.h"

#include <QEnterEvent>
#include <QMouseEvent>

void TappableWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TappableWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Qt sends the release to the widget that took the press even if the pointer has left it, hence
  // the test of the position.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap();
}

void HoverTappableWidget::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  TappableWidget::enterEvent(event);
}

void HoverTappableWidget::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  TappableWidget::leaveEvent(event);
}
