#include "screen/device/list/reorder_column.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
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

}  // namespace

ReorderColumn::ReorderColumn(OnDrop onDrop, QWidget* parent)
    : QWidget(parent), _onDrop(std::move(onDrop)) {
  setFixedHeight(0);
}

void ReorderColumn::setRows(Rows rows, bool keep) {
  if (!keep) {
    for (const Built& built : std::as_const(_built)) drop(built.entry);
    _built.clear();
  }
  _rows = std::move(rows);
  _dragging = -1;
  _dropSlot = -1;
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
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { layoutRows(); });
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
  // Rows out of view go.
  for (auto it = _built.begin(); it != _built.end();) {
    if (it.value().index < first || it.value().index > last) {
      drop(it.value().entry);
      it = _built.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = first; i <= last; ++i) {
    const QString& key = _keys[std::size_t(i)];
    auto found = _built.find(key);
    if (found != _built.end() && _rows.reuse && !_rows.reuse(i, found->entry)) {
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
  auto* handleWidget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _dragging = index;
        _dropSlot = index;
        handleWidget->setCursor(Qt::ClosedHandCursor);
      }
      return true;
    case QEvent::MouseMove:
      if (_dragging == index) {
        const QPoint at = handleWidget->mapTo(this, static_cast<QMouseEvent*>(event)->pos());
        _dropSlot = slotAt(at.y());
        update();
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (_dragging == index) {
        const QPoint at = handleWidget->mapTo(this, static_cast<QMouseEvent*>(event)->pos());
        const int slot = slotAt(at.y());
        _dragging = -1;
        _dropSlot = -1;
        handleWidget->setCursor(Qt::OpenHandCursor);
        update();
        // A drop on either side of the row itself leaves the order as it is.
        if (slot != index && slot != index + 1 && _onDrop) _onDrop(index, slot);
      }
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void ReorderColumn::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (_dragging < 0 || _dropSlot < 0 || _rows.count == 0) return;
  const int y = _tops[std::size_t(std::min(_dropSlot, _rows.count))];
  QPainter painter(this);
  painter.fillRect(QRect(0, qMax(0, y - 1), width(), 2), QColor::fromRgba(VarnoColors::accent));
}
