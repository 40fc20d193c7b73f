/*
 * Shows a coloured label with a hand cursor that runs its callback when the left button is
 * released over it.
 */
#include "commons/widgets/link_text.h"

#include <QMouseEvent>

#include "commons/widgets/varno_style.h"

LinkText::LinkText(const QString& text, QColor color, int fontSize, std::function<void()> onTap,
                   QWidget* parent)
    : QLabel(text, parent), _onTap(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFont(varnoFont(fontSize));
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, color);
  setPalette(palette);
}

void LinkText::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Letting go outside the label runs nothing, and an empty callback is passed over.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
    _onTap();
  }
}
