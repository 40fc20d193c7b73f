/*
 * Lays out one MenuWidget per item in a row inside a scroll area with hidden scroll bars, and
 * watches their events as a filter. A press is recorded but passed on, so the item can still treat
 * it as a tap; once the pointer has moved far enough, moves and the release are consumed and drive
 * the hidden horizontal bar instead.
 */
#include "commons/utils/varno_orrin_menu_bar/lib/src/orrin_menu_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

OrrinMenuBar::OrrinMenuBar(QList<OrrinMenuItemPtr> items, int width, OrrinMenuBarMode mode,
                           QWidget* parent)
    : QWidget(parent), _items(std::move(items)) {
  setFixedSize(width, height);
  _scroll = new QScrollArea(this);
  _scroll->setGeometry(rect());
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row keeps its own width: a narrower one is centred, a wider one gives the scroll bar a
  // range to move in.
  _scroll->setWidgetResizable(false);
  _scroll->setAlignment(Qt::AlignCenter);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  _scroll->viewport()->setAutoFillBackground(false);
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const OrrinMenuItemPtr& item : _items) {
    // A null item gets no widget but stays in _items, so indexes into the two lists can differ.
    if (item == nullptr) continue;
    auto* widget = new MenuWidget(item, mode, row);
    widget->installEventFilter(this);
    layout->addWidget(widget);
    _widgets.append(widget);
  }
  // Its natural width: adjustSize() would widen a parentless row with stretches to 200.
  row->resize(row->sizeHint().width(), height);
  row->setFixedHeight(height);
  _scroll->setWidget(row);
  row->setAutoFillBackground(false);  // the bar shows what lies under it
}

VarnoTextStyle OrrinMenuBar::textStyle() { return {QColor::fromRgba(0xFF737689), 14, false}; }

bool OrrinMenuBar::eventFilter(QObject* watched, QEvent* event) {
  QScrollBar* bar = _scroll->horizontalScrollBar();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      _dragging = false;
      // Global coordinates, because the items themselves shift under the pointer while the row
      // scrolls.
      _dragStartX = int(mouse->globalPosition().x());
      _dragStartScroll = bar->value();
      break;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A maximum of 0 means that the row fits, so there is nothing to drag.
      if (!(mouse->buttons() & Qt::LeftButton) || bar->maximum() == 0) break;
      const int moved = int(mouse->globalPosition().x()) - _dragStartX;
      if (!_dragging && std::abs(moved) < QApplication::startDragDistance()) break;
      _dragging = true;
      // The content follows the pointer: from scroll value 40, a move of 30 to the left gives 40 +
      // 30 = 70.
      bar->setValue(_dragStartScroll - moved);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (_dragging) {
        _dragging = false;
        return true;  // a drag is not a tap
      }
      break;
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint delta = wheel->angleDelta();
      // A vertical wheel scrolls sideways too when there is no horizontal delta; a delta of 120
      // moves the row by 60.
      bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
      return bar->maximum() > 0;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
