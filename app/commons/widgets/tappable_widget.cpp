#include "commons/widgets/tappable_widget.h"

#include <QMouseEvent>

void TappableWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TappableWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap();
}
