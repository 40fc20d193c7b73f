#pragma once

#include <QHash>
#include <QScrollArea>
#include <QSizeF>
#include <vector>

#include "database/device.h"

class ControlDevicesItem;
class ProviderContainer;

// The control panel's grid of phone tiles, scrolled vertically. Columns: the available width W
// over (tile width + 8), rounded up; each column (W − 8·(n − 1)) / n wide, tiles keeping the
// tile's ratio, 8 between columns and rows. Tiles are built only for the rows in view.
class DeviceTileGrid : public QScrollArea {
  Q_OBJECT

 public:
  DeviceTileGrid(ProviderContainer& container, QWidget* parent = nullptr);

  void setDevices(std::vector<Device> devices);
  void setTileSize(QSizeF size);
  const std::vector<Device>& devices() const { return _devices; }

  int columns() const;
  // The size of each cell as laid out now.
  QSizeF cellSize() const;
  // The tiles built now, by device id.
  const QHash<QString, ControlDevicesItem*>& tiles() const { return _tiles; }

  static constexpr int spacing = 8;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void layoutTiles();

  ProviderContainer& _container;
  QWidget* _content;
  std::vector<Device> _devices;
  QSizeF _tileSize{224, 426};
  QHash<QString, ControlDevicesItem*> _tiles;
};
