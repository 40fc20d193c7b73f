#pragma once

// The device page's preview tiles for the runner's benchmarks: the application's own tile
// (ControlDevicesItem) over its providers, with the settings box in a temporary folder, each
// showing a texture of the benchmark's registrar the way the device list shows a connected
// phone. The smallest tile size (40 % zoom) is the one a page of many phones uses.
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commons/global.h"
#include "commons/native/native_textures.h"
#include "database/device.h"
#include "provider/device_manager.h"
#include "provider/global_data.h"
#include "provider/provider_container.h"
#include "screen/device/control_devices_item.h"
#include "settings/persistent_data.h"
#include "settings/persistent_data_adapter.h"
#include "store.h"

namespace device_tiles {

// At 40 % zoom a tile is a 90 × 160 preview above its name line.
constexpr int kTileWidth = 90;
constexpr int kPreviewHeight = 160;
constexpr int kTileHeight = kPreviewHeight + ControlDevicesItem::nameHeight;

// The control area's connection entries as the runner's reports would leave them: each phone
// connected, with its preview texture.
class TileManager final : public DeviceManagerNotifier {
 public:
  using DeviceManagerNotifier::DeviceManagerNotifier;

  void showTextures(const std::vector<std::pair<QString, std::int64_t>>& phones) {
    TokensCacheMap entries = state().tokensCacheMap;
    for (const auto& [id, texture] : phones) {
      entries[id] = std::make_shared<Json>(Json{{"state", 2}, {"textureId", texture}});
    }
    setState(state().copyWith({.tokensCacheMap = std::move(entries)}));
  }
};

// The providers the tiles read and the registrar they take their textures from. Main thread;
// one at a time.
class TileEnvironment {
 public:
  explicit TileEnvironment(engine::TextureRegistrar* textures) {
    qputenv("VEYRA_APP_DIR", _folder.path().toUtf8());
    qputenv("VEYRA_PROTECT_DIR", _folder.filePath("keys").toUtf8());
    kvstore::Store store(_folder.path().toStdString());
    store.registerAdapter(std::make_shared<PersistentDataAdapter>());
    Global::persistentDataBox = store.openBox<PersistentData>("cache");
    _container.overrideWith<DeviceManagerNotifier>(
        [](ProviderContainer& container) { return std::make_unique<TileManager>(container); });
    _container.read<GlobalDataNotifier>();
    Global::setPersistentData(QStringLiteral("zoomLevel"), QStringLiteral("40%"));
    native_textures::install(textures);
  }
  ~TileEnvironment() { native_textures::install(nullptr); }
  TileEnvironment(const TileEnvironment&) = delete;
  TileEnvironment& operator=(const TileEnvironment&) = delete;

  // The tile of a connected phone showing `texture`, at the smallest size.
  std::unique_ptr<ControlDevicesItem> makeTile(const std::string& id, const std::string& name,
                                               std::int64_t texture, QWidget* parent = nullptr) {
    manager().showTextures({{QString::fromStdString(id), texture}});
    Device device;
    device.id = QString::fromStdString(id);
    device.name = QString::fromStdString(name);
    device.authType = 0;
    device.isAuthorizedOperate = 1;
    auto tile = std::make_unique<ControlDevicesItem>(_container, std::move(device), parent);
    tile->resize(kTileWidth, kTileHeight);
    return tile;
  }

  TileManager& manager() {
    return static_cast<TileManager&>(_container.read<DeviceManagerNotifier>());
  }

 private:
  QTemporaryDir _folder;
  ProviderContainer _container;
};

}  // namespace device_tiles
