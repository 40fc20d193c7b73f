#include "screen/device/list/reorder_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "commons/utils/assets.h"
#include "commons/widgets/varno_style.h"

ReorderColumn::ReorderColumn(OnDrop onDrop, QWidget* parent)
    : QWidget(parent), _onDrop(std::move(onDrop)), _layout(new QVBoxLayout(this)) {
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
}

void ReorderColumn::setRows(const std::vector<Entry>& entries) {
  for (QWidget* row : _rows) {
    row->hide();
    row->deleteLater();  // a row may be in the middle of one of its own events
  }
  _rows.clear();
  _handles.clear();
  _dragging = -1;
  for (const Entry& entry : entries) {
    entry.row->setParent(this);
    if (entry.handle != nullptr) entry.handle->installEventFilter(this);
    _layout->addWidget(entry.row);
    _rows.push_back(entry.row);
    _handles.push_back(entry.handle);
  }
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

QWidget* ReorderColumn::handle(int index) const {
  return index >= 0 && index < int(_handles.size()) ? _handles[std::size_t(index)] : nullptr;
}

int ReorderColumn::slotAt(int y) const {
  int slot = 0;
  for (QWidget* row : _rows) {
    if (y > row->geometry().center().y()) ++slot;
  }
  return slot;
}

bool ReorderColumn::eventFilter(QObject* watched, QEvent* event) {
  const auto found = std::find(_handles.begin(), _handles.end(), watched);
  if (watched == nullptr || found == _handles.end()) return QWidget::eventFilter(watched, event);
  const int index = int(found - _handles.begin());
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
  if (_dragging < 0 || _dropSlot < 0 || _rows.empty()) return;
  const int y = _dropSlot < int(_rows.size()) ? _rows[std::size_t(_dropSlot)]->y()
                                              : _rows.back()->geometry().bottom();
  QPainter painter(this);
  painter.fillRect(QRect(0, qMax(0, y - 1), width(), 2), QColor::fromRgba(VarnoColors::accent));
}
