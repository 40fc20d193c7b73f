/*
 * Shows the devices as a scrolling grid that keeps widgets only for the rows in view. New devices,
 * another tile size, a resize and scrolling all lead to layoutTiles, which sizes the content for
 * all rows, reuses or creates the visible tiles by device id and drops the others.
 */
#include "screen/device/device_tile_grid.h"

#include <QScrollBar>
#include <QSet>
#include <cmath>

#include "screen/device/control_devices_item.h"

DeviceTileGrid::DeviceTileGrid(ProviderContainer& container, QWidget* parent)
    : QScrollArea(parent), _container(container), _content(new QWidget()) {
  setObjectName(QStringLiteral("DeviceTileGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(_content);
}

void DeviceTileGrid::setDevices(std::vector<Device> devices) {
  _devices = std::move(devices);
  layoutTiles();
}

void DeviceTileGrid::setTileSize(QSizeF size) {
  if (size == _tileSize) return;
  _tileSize = size;
  layoutTiles();
}

int DeviceTileGrid::columns() const {
  const double available = viewport()->width();
  if (available <= 0) return 1;
  // Rounding up makes the tile width an upper limit: with a viewport of 1000, tiles of 200 and a
  // spacing of 10, 1000 / 210 = 4.76 gives 5 columns.
  return qMax(1, int(std::ceil(available / (_tileSize.width() + spacing))));
}

QSizeF DeviceTileGrid::cellSize() const {
  const int n = columns();
  // The columns share the width left by the gaps, here (1000 - 40) / 5 = 192, and the height keeps
  // the tile's proportions: 200 x 300 becomes 192 x 288.
  const double width = (viewport()->width() - spacing * (n - 1)) / double(n);
  return QSizeF(width, width * _tileSize.height() / _tileSize.width());
}

void DeviceTileGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layoutTiles();
}

void DeviceTileGrid::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  layoutTiles();
}

void DeviceTileGrid::layoutTiles() {
  const int n = columns();
  const QSizeF cell = cellSize();
  // Rounds up, so 11 devices in 5 columns take 3 rows.
  const int rows = (int(_devices.size()) + n - 1) / n;
  const double rowStep = cell.height() + spacing;
  const int contentHeight = rows == 0 ? 0 : int(std::ceil(rows * rowStep - spacing));
  // Resized before the scroll position is read, because shorter content can clamp that position.
  _content->resize(viewport()->width(), contentHeight);
  // The rows that intersect the viewport.
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  const int firstRow = rowStep > 0 ? qMax(0, int(top / rowStep)) : 0;
  // Without devices this is -1, so the loop is skipped and the tiles left over are removed below.
  const int lastRow = rowStep > 0 ? qMin(rows - 1, int(bottom / rowStep)) : -1;
  QSet<QString> shown;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 0; column < n; ++column) {
      const std::size_t index = std::size_t(row) * n + column;
      if (index >= _devices.size()) break;
      const Device& device = _devices[index];
      const QString id = device.id.value_or(QString());
      ControlDevicesItem* tile = _tiles.value(id);
      if (tile == nullptr) {
        tile = new ControlDevicesItem(_container, device, _content);
        _tiles.insert(id, tile);
      } else {
        // A tile follows its device id, so it survives scrolling and reordering while it stays in
        // view and only gets the new data and position.
        tile->setDevice(device);
      }
      tile->setGeometry(
          QRectF(column * (cell.width() + spacing), row * rowStep, cell.width(), cell.height())
              .toRect());
      // A child widget added to a visible parent stays hidden until it is shown.
      tile->show();
      shown.insert(id);
    }
  }
  for (auto it = _tiles.begin(); it != _tiles.end();) {
    if (shown.contains(it.key())) {
      ++it;
    } else {
      it.value()->hide();
      // Deletion waits for the event loop, as the layout may have been started from a tile's own
      // event handler; hiding takes effect at once.
      it.value()->deleteLater();
      it = _tiles.erase(it);
    }
  }
}
