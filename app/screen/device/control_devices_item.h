#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "commons/cloud_phone_state.h"
#include "commons/utils/subscription.h"
#include "database/device.h"
#include "provider/device_item_status.h"

class ProviderContainer;
class QMenu;
class VarnoCircularProgress;
namespace engine {
class TextureView;
}

// One cell of the control panel's grid: a phone's live preview with its connection state, its
// tick box, its badge, the time left of its rental and its name. A click opens the phone's
// control window (after a fresh connection or a consent where needed); a right click on the
// preview opens its menu of single-phone operations. It owns no data: everything it shows is
// derived from its Device and the device, session and settings states at each redraw.
class ControlDevicesItem : public QWidget {
  Q_OBJECT

 public:
  enum class PreviewKind { texture, empty, progress, playing, refresh };

  ControlDevicesItem(ProviderContainer& container, Device device, QWidget* parent = nullptr);
  ~ControlDevicesItem() override;

  const Device& device() const { return _device; }
  void setDevice(Device device);

  // What the tile shows now.
  CloudPhoneState connectionState() const;
  std::optional<qint64> textureId() const;
  PreviewKind previewKind() const;
  bool isSelected() const;
  bool syncFlag() const;
  double zoom() const;
  // State and badge as dots below 60 % zoom.
  bool showsDots() const { return zoom() < 0.6; }
  DeviceItemCheckableAttribute badge() const;
  // "剩余" and the time left, when the banner is shown; none otherwise.
  std::optional<QString> remainingBanner() const;
  QString displayName() const;
  engine::TextureView* textureView() const { return _texture; }

  // The parts of the tile, in its coordinates. The tick box reacts only where it is drawn.
  QRect previewRect() const;
  QRect checkRect() const;
  // The layer over the preview picture that draws the top bar and the time-left banner.
  QWidget* previewCover() const { return _cover; }

  // The click on the tile (outside the tick box).
  void onTap();
  // The context menu as it opens now (the caller owns it).
  QMenu* buildContextMenu();

  static constexpr int nameHeight = 26;
  static constexpr int topBarHeight = 28;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void toggleSelected();
  void fillGroupMenu(QMenu* menu);
  void paintCover(QPainter& painter) const;
  void paintTopBar(QPainter& painter, const QRect& bar) const;
  void paintName(QPainter& painter, const QRect& line);

  ProviderContainer& _container;
  Device _device;
  QWidget* _cover = nullptr;
  engine::TextureView* _texture = nullptr;
  VarnoCircularProgress* _progress = nullptr;
  std::vector<Subscription> _subscriptions;
};
