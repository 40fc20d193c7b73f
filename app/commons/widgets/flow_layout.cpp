/*
 * Places items in rows and wraps when the next one does not fit. The same routine, arrange, both
 * measures and places, so the height reported for a width agrees with the rows laid out at that
 * width. The layout owns its item objects until takeAt hands one over; the destructor and clear
 * empty the list that way.
 */
#include "commons/widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

int FlowLayout::count() const { return int(_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  // Null for an index out of range is what ends the loops that take item 0 until none is left.
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// Arranging ignores the height of the rectangle, so zero will do.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// Room for the widest and the tallest single item plus margins; the height of further rows comes
// from heightForWidth.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

void FlowLayout::clear() {
  while (QLayoutItem* item = takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      // The widget lives on until the event loop deletes it, so it is hidden first to vanish at
      // once.
      widget->deleteLater();
    }
    delete item;
  }
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  for (QLayoutItem* item : _items) {
    // Items such as hidden widgets take neither room nor spacing.
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // QRect::right() is one less than x + width, hence the + 1. In an area 100 wide with spacing
    // 12, two items of 44 share a row (56 + 44 = 100), while two of 45 do not (57 + 45 = 102). The
    // first test keeps an item wider than the area from leaving an empty row above it.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + _verticalSpacing;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + _horizontalSpacing;
    rowHeight = std::max(rowHeight, size.height());
  }
  const QMargins margins = contentsMargins();
  // The top margin is already in `y`, so only the bottom one is added; taking off the rectangle's
  // own y turns the position into a height.
  return y + rowHeight - rect.y() + margins.bottom();
}
