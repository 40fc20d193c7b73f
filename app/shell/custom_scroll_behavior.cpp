/*
 * Watches the application's mouse events and turns a left-button drag over a scroll area into
 * scrolling. A press records the area, the pointer and both scroll positions; moves scroll
 * relative to that record once the drag distance is reached; the release clears it. Events that do
 * not belong to such a drag pass on unchanged.
 */
#include "shell/custom_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// The innermost scroll area whose content holds `watched`, when mouse drags may scroll it.
QAbstractScrollArea* draggableAreaOf(QObject* watched) {
  for (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr;
       widget = widget->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    // The parent must be a scroll area and this widget its viewport. Scroll bars and other direct
    // children of an area therefore do not count as its content.
    if (area == nullptr || area->viewport() != widget) continue;
    if (qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area)) return nullptr;
    return area;
  }
  return nullptr;
}

// The application-wide filter also sees events for objects that are not widgets. Rejecting them
// here keeps such a move or release from touching the recorded press.
bool isInside(QObject* watched, QAbstractScrollArea* area) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  return widget == area->viewport() || area->viewport()->isAncestorOf(widget);
}

}  // namespace

CustomScrollBehavior::CustomScrollBehavior(QObject* parent) : QObject(parent) {
  if (qApp != nullptr) qApp->installEventFilter(this);
}

CustomScrollBehavior::~CustomScrollBehavior() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool CustomScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      // Each left press overwrites the record, so a press outside any draggable area also drops an
      // old one.
      _area = draggableAreaOf(watched);
      _dragging = false;
      if (_area) {
        _pressPos = mouse->globalPosition().toPoint();
        _startScroll = {_area->horizontalScrollBar()->value(), _area->verticalScrollBar()->value()};
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!_area || !(mouse->buttons() & Qt::LeftButton) || !isInside(watched, _area)) break;
      const QPoint moved = mouse->globalPosition().toPoint() - _pressPos;
      // Measured as |dx| + |dy|: with a drag distance of 10, a move by (6, 3) gives 9 and still
      // passes as part of a click. Once dragging has begun, moving back near the start does not
      // end it.
      if (!_dragging && moved.manhattanLength() < QApplication::startDragDistance()) break;
      _dragging = true;
      _area->horizontalScrollBar()->setValue(_startScroll.x() - moved.x());
      // Subtracting makes the content follow the pointer: from scroll value 200, moving 30 pixels
      // down sets 170. Working from the press position avoids accumulating errors, and the scroll
      // bar clamps values beyond its range.
      _area->verticalScrollBar()->setValue(_startScroll.y() - moved.y());
      return true;  // the drag is the scroll's, not the content's
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !_area || !isInside(watched, _area)) break;
      const bool dragged = _dragging;
      // Cleared before the substitute release is sent, since that event passes through this same
      // filter and must reach the widget instead of being handled as a drag again.
      _area = nullptr;
      _dragging = false;
      if (!dragged) break;
      // No click after a drag: the pressed widget is let go with a release far outside it.
      QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                          QPointF(-100000, -100000), Qt::LeftButton, mouse->buttons(),
                          mouse->modifiers());
      QCoreApplication::sendEvent(watched, &outside);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
