#include "screen/device/list/reorder_column.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_style.h"

namespace {

// Rows built beyond the view's edges, so that a short scroll shows rows already there.
constexpr int kMargin = 84;
// A drag held this close to the view's top or bottom edge scrolls the list by a step each tick.
constexpr int kScrollEdge = 28;
constexpr int kScrollStep = 12;
constexpr int kScrollTickMs = 16;

// Watches the whole application while a drag is under way for what loses it: Escape pressed
// anywhere, or the column's window losing the focus.
class DragWatch final : public QObject {
 public:
  DragWatch(QWidget* column, std::function<void()> lost)
      : QObject(column), _column(column), _lost(std::move(lost)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      _lost();
      return true;
    }
    if (event->type() == QEvent::WindowDeactivate && watched == _column->window()) _lost();
    return false;
  }

 private:
  QWidget* _column;
  std::function<void()> _lost;
};

}  // namespace

ReorderColumn::ReorderColumn(OnDrop onDrop, QWidget* parent)
    : QWidget(parent), _onDrop(std::move(onDrop)) {
  setFixedHeight(0);
  _scrollTimer.setInterval(kScrollTickMs);
  connect(&_scrollTimer, &QTimer::timeout, this, [this] { autoScroll(); });
}

void ReorderColumn::setRows(Rows rows, bool keep) {
  if (!keep) {
    for (const Built& built : std::as_const(_built)) drop(built.entry);
    _built.clear();
  }
  // New rows end a drag: its row may have moved or gone.
  if (_dragging >= 0) stopDrag();
  _rows = std::move(rows);
  _keys.clear();
  _keys.reserve(std::size_t(_rows.count));
  _tops.assign(1, 0);
  _tops.reserve(std::size_t(_rows.count) + 1);
  for (int i = 0; i < _rows.count; ++i) {
    _keys.push_back(_rows.key(i));
    _tops.push_back(_tops.back() + _rows.height(i));
  }
  // Built rows no longer listed go; the others take their new index.
  if (!_built.isEmpty()) {
    for (Built& built : _built) built.index = -1;
    for (int i = 0; i < _rows.count; ++i) {
      const auto found = _built.find(_keys[std::size_t(i)]);
      if (found != _built.end()) found->index = i;
    }
    for (auto it = _built.begin(); it != _built.end();) {
      if (it->index < 0) {
        drop(it->entry);
        it = _built.erase(it);
      } else {
        ++it;
      }
    }
  }
  setFixedHeight(_tops.back());
  layoutRows();
  update();
}

ReorderColumn::Entry ReorderColumn::handled(QWidget* row, bool withHandle) {
  if (!withHandle) return {row, nullptr};
  auto* holder = new QWidget();
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  line->addWidget(row, 1);
  auto* handle = new QLabel(holder);
  QPixmap pixmap = QPixmap::fromImage(
      assets::render(QStringLiteral("assets/svg/devices_drag.svg"), QSize(16, 16), 2.0));
  pixmap.setDevicePixelRatio(2.0);
  handle->setPixmap(pixmap);
  handle->setFixedWidth(24);
  handle->setAlignment(Qt::AlignCenter);
  handle->setCursor(Qt::OpenHandCursor);
  line->addWidget(handle);
  return {holder, handle};
}

QWidget* ReorderColumn::row(int index) const {
  if (index < 0 || index >= _rows.count) return nullptr;
  const auto found = _built.constFind(_keys[std::size_t(index)]);
  return found == _built.cend() || found->index != index ? nullptr : found->entry.row;
}

std::vector<int> ReorderColumn::builtRows() const {
  std::vector<int> indexes;
  for (const Built& built : _built) {
    if (built.index >= 0) indexes.push_back(built.index);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

QWidget* ReorderColumn::handle(int index) const {
  if (index < 0 || index >= _rows.count) return nullptr;
  const auto found = _built.constFind(_keys[std::size_t(index)]);
  return found == _built.cend() || found->index != index ? nullptr : found->entry.handle;
}

int ReorderColumn::indexAt(int y) const {
  // The last row whose top is at or above y.
  const auto after = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
  return std::max(0, int(after - _tops.begin()) - 1);
}

int ReorderColumn::slotAt(int y) const {
  // Rows whose middle lies above y.
  int low = 0;
  int high = _rows.count;
  while (low < high) {
    const int mid = (low + high) / 2;
    const int centre = (_tops[std::size_t(mid)] + _tops[std::size_t(mid) + 1]) / 2;
    if (y > centre) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

QRect ReorderColumn::viewArea() {
  if (_area == nullptr) {
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        _area = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
          layoutRows();
          // The list moved under a resting pointer: the line follows it.
          followPointer();
        });
        area->viewport()->installEventFilter(this);
        break;
      }
    }
  }
  // Outside a scroll area (not placed yet) nothing is in view.
  if (_area == nullptr) return {};
  QWidget* viewport = _area->viewport();
  if (!viewport->isAncestorOf(this)) return {};
  return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

void ReorderColumn::layoutRows() {
  // A hidden column builds its rows when it is shown.
  if (_rows.count == 0 || !isVisible()) return;
  const QRect view = viewArea().adjusted(0, -kMargin, 0, kMargin).intersected(rect());
  int first = 0;
  int last = -1;
  if (!view.isEmpty()) {
    first = indexAt(view.top());
    last = std::min(_rows.count - 1, indexAt(view.bottom()));
  }
  // Rows out of view go, except one a drag holds.
  for (auto it = _built.begin(); it != _built.end();) {
    if ((it.value().index < first || it.value().index > last) && !heldByDrag(it.value())) {
      drop(it.value().entry);
      it = _built.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = first; i <= last; ++i) {
    const QString& key = _keys[std::size_t(i)];
    auto found = _built.find(key);
    if (found != _built.end() && i != _dragging && _rows.reuse && !_rows.reuse(i, found->entry)) {
      drop(found->entry);
      _built.erase(found);
      found = _built.end();
    }
    if (found == _built.end()) {
      const Entry entry = _rows.build(i);
      entry.row->setParent(this);
      if (entry.handle != nullptr) entry.handle->installEventFilter(this);
      found = _built.insert(key, Built{i, entry});
    }
    found->index = i;
    QWidget* widget = found->entry.row;
    const QRect place(0, _tops[std::size_t(i)], width(),
                      _tops[std::size_t(i) + 1] - _tops[std::size_t(i)]);
    if (widget->geometry() != place) widget->setGeometry(place);
    if (widget->isHidden()) widget->show();
  }
}

bool ReorderColumn::heldByDrag(const Built& built) const {
  if (_dragging >= 0 && built.index == _dragging) return true;
  const QList<ReorderColumn*> inner = built.entry.row->findChildren<ReorderColumn*>();
  return std::any_of(inner.begin(), inner.end(),
                     [](const ReorderColumn* column) { return column->dragging(); });
}

void ReorderColumn::drop(const Entry& entry) {
  entry.row->hide();
  entry.row->deleteLater();  // a row may be in the middle of one of its own events
}

void ReorderColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutRows();
}

void ReorderColumn::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  layoutRows();
}

void ReorderColumn::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutRows();
}

void ReorderColumn::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (_dragging >= 0) endDrag(false);
}

bool ReorderColumn::eventFilter(QObject* watched, QEvent* event) {
  if (_area != nullptr && watched == _area->viewport()) {
    if (event->type() == QEvent::Resize) layoutRows();
    return QWidget::eventFilter(watched, event);
  }
  int index = -1;
  for (const Built& built : std::as_const(_built)) {
    if (built.entry.handle == watched) index = built.index;
  }
  if (watched == nullptr || index < 0) return QWidget::eventFilter(watched, event);
  return handleEvent(static_cast<QWidget*>(watched), index, event);
}

bool ReorderColumn::handleEvent(QWidget* handle, int index, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      break;
    default:
      return QWidget::eventFilter(handle, event);
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Where the pointer is, kept on the screen: the column moves under it while the list scrolls.
  const QPoint at = mapToGlobal(handle->mapTo(this, mouse->position().toPoint()));
  if (event->type() == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::LeftButton && _dragging < 0) startDrag(handle, index, at);
  } else if (_dragging == index) {
    if (event->type() == QEvent::MouseButtonRelease) {
      if (mouse->button() == Qt::LeftButton) {
        _pointer = at;
        followPointer();
        endDrag(true);
      }
    } else if (!(mouse->buttons() & Qt::LeftButton)) {
      // The button went up where the column never heard of it.
      endDrag(false);
    } else {
      _pointer = at;
      followPointer();
    }
  }
  return true;
}

void ReorderColumn::startDrag(QWidget* handle, int index, QPoint global) {
  _dragging = index;
  _dropSlot = -1;
  _dragHandle = handle;
  _pointer = global;
  handle->setCursor(Qt::ClosedHandCursor);
  if (_dragWatch == nullptr) _dragWatch = new DragWatch(this, [this] { endDrag(false); });
  qApp->installEventFilter(_dragWatch);
  followPointer();
}

void ReorderColumn::followPointer() {
  if (_dragging < 0) return;
  const QPoint at = mapFromGlobal(_pointer);
  const QRect view = viewArea();
  // A line only over the column in view: where the pointer is not, a release drops nothing.
  const int slot = view.intersected(rect()).contains(at) ? slotAt(at.y()) : -1;
  if (slot != _dropSlot) {
    _dropSlot = slot;
    update();
  }
  int step = 0;
  if (view.contains(at) && at.x() >= 0 && at.x() < width()) {
    if (at.y() < view.top() + kScrollEdge) {
      step = -kScrollStep;
    } else if (at.y() > view.bottom() - kScrollEdge) {
      step = kScrollStep;
    }
  }
  _scrollStep = step;
  if (step == 0) {
    _scrollTimer.stop();
  } else if (!_scrollTimer.isActive()) {
    _scrollTimer.start();
  }
}

void ReorderColumn::autoScroll() {
  if (_dragging < 0 || _scrollStep == 0 || _area == nullptr) {
    _scrollTimer.stop();
    return;
  }
  QScrollBar* bar = _area->verticalScrollBar();
  const int before = bar->value();
  bar->setValue(before + _scrollStep);
  if (bar->value() == before) _scrollTimer.stop();  // the list's end
}

void ReorderColumn::endDrag(bool drop) {
  if (_dragging < 0) return;
  const int from = _dragging;
  const int slot = _dropSlot;
  stopDrag();
  // Rows the drag held out of view go now, here and in the columns around this one.
  layoutRows();
  for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* outer = qobject_cast<ReorderColumn*>(up)) outer->layoutRows();
  }
  // A drop on either side of the row itself leaves the order as it is.
  if (drop && slot >= 0 && slot != from && slot != from + 1 && _onDrop) _onDrop(from, slot);
}

void ReorderColumn::stopDrag() {
  _dragging = -1;
  _dropSlot = -1;
  _scrollStep = 0;
  _scrollTimer.stop();
  if (_dragWatch != nullptr) qApp->removeEventFilter(_dragWatch);
  if (_dragHandle != nullptr) _dragHandle->setCursor(Qt::OpenHandCursor);
  _dragHandle = nullptr;
  update();
}

void ReorderColumn::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (_dragging < 0 || _dropSlot < 0 || _rows.count == 0) return;
  const int y = _tops[std::size_t(std::min(_dropSlot, _rows.count))];
  QPainter painter(this);
  painter.fillRect(QRect(0, qMax(0, y - 1), width(), 2), QColor::fromRgba(VarnoColors::accent));
}
