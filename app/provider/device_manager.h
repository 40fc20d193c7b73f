#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "commons/cloud_phone_state.h"
#include "commons/network/model/device_brand_response.h"
#include "commons/network/model/json_reader.h"
#include "commons/utils/completion.h"
#include "commons/utils/subscription.h"
#include "database/device.h"
#include "link_timing.h"
#include "provider/ordered_id_set.h"
#include "provider/state_notifier.h"

class ProviderContainer;

// A phone's connection entry: {"podId", "connectUrl", "connectPort", "connectToken", "state",
// "textureId"} or {"state"} alone. One entry is shared by consecutive states and updated in
// place, so that a connection change reaching it is kept by operations that publish a map
// copied before it arrived.
using ConnectionEntry = std::shared_ptr<Json>;
using TokensCacheMap = std::map<QString, ConnectionEntry>;

// Fields to replace in DeviceManagerState::copyWith; those left empty keep their value, except
// selectedBrandInfo, which is cleared when not given.
struct DeviceManagerChanges {
  std::optional<bool> isSyncOperation = std::nullopt;
  std::optional<OrderedIdSet> selectedDeviceIds = std::nullopt;
  std::optional<OrderedIdSet> selectedDeviceCloudIds = std::nullopt;
  std::optional<OrderedIdSet> appearedDeviceIds = std::nullopt;
  std::optional<TokensCacheMap> tokensCacheMap = std::nullopt;
  std::optional<MobileBrandList> selectedBrandInfo = std::nullopt;
};

// The control area: the ticked tiles, sync mode, the open control windows, each phone's
// connection entry and the handset model picked in the custom model-change dialog.
struct DeviceManagerState {
  ProviderContainer* container = nullptr;
  bool isSyncOperation = false;
  OrderedIdSet selectedDeviceIds{};       // device ids of the ticked tiles, in tick order
  OrderedIdSet selectedDeviceCloudIds{};  // their pod ids
  OrderedIdSet appearedDeviceIds{};       // phones whose control window is open
  TokensCacheMap tokensCacheMap{};
  std::optional<MobileBrandList> selectedBrandInfo = std::nullopt;

  DeviceManagerState copyWith(DeviceManagerChanges changes) const;
  // The connection entry of the device, none without one.
  std::optional<Json> entry(const QString& deviceId) const;
  // The phone's connection state as its tile and its list row show it: streaming while its
  // control window is open, else the state its connection entry holds.
  const CloudPhoneState& connectionState(const QString& deviceId) const;
};

// The only place that asks the server for connection data, starts and ends previews in the
// runner, opens control windows and keeps the runner's sync group in step with the ticks.
class DeviceManagerNotifier : public StateNotifier<DeviceManagerState> {
 public:
  // How long an open waits for a phone's preview to stream: the longest its connection takes to
  // come up or fail, and a margin for the runner to start it and report its first frame.
  static constexpr std::chrono::milliseconds connectionWait =
      podsim::kLongestPreviewConnect + std::chrono::seconds(5);

  explicit DeviceManagerNotifier(ProviderContainer& container);
  ~DeviceManagerNotifier() override;

  // An empty control area (sync mode kept); placings under way are dropped as by endPlacings.
  void init();
  // The control area is being emptied (a logout, a user switch, the clearing of the previews):
  // the connection data of placings under way is dropped when it arrives, so that they start
  // no preview and keep no entry. Called before the runner's previews are cleared.
  void endPlacings();
  // Ticks or unticks tiles; with close the phones leave the control area and their previews
  // end.
  QCoro::Task<void> selectDevices(std::vector<Device> devices, bool select, bool close = false);
  // Fetches the phones' connection data (only for those without a live preview, unless
  // reconnecting) and starts their previews.
  QCoro::Task<void> setTokensCache(std::vector<Device> devices, bool reconnect = false);
  void removeDevicesToken(const QSet<QString>& ids);
  // The ids in the control area's display order; rows gone or not matching the device list's
  // keyword are left out.
  QCoro::Task<QStringList> getOrderedDeviceIds(OrderedIdSet ids);
  // Opens the phone's control window; for a phone past its expiry, the dialog registered under
  // "deviceOverExpireConfirmationDialog" (with the Device) instead.
  QCoro::Task<void> popupDevices(Device device);
  // The phones' rows changed (a rename): each phone whose preview the runner was given takes
  // its row's name, code and rights in its running session ("UpdatePodInfo"), so its open
  // control window and its screenshots carry the new name at once. The session goes on with the
  // connection it runs on, whatever connection data the phone's entry holds by now.
  void updatePodInfo(const std::vector<Device>& devices);
  // Waits while the phone's preview is starting (its entry's state 1), at most `bound`, and
  // answers its entry as it then is: streaming, failed, or whatever else the runner reported. A
  // preview still starting at the bound is marked failed. None when the phone has no entry (also
  // once the control area was emptied) or when the notifier goes meanwhile.
  QCoro::Task<std::optional<Json>> waitForConnection(QString deviceId,
                                                     std::chrono::milliseconds bound);
  void modifyDeviceToken(const QString& deviceId, const Json& update);
  void onControllerVisible(const QString& deviceId, bool shown);
  // Switches sync mode in the runner, then here.
  QCoro::Task<void> setSyncMode(bool sync);
  // Ticks the first `count` phones of the control area (all below 1).
  QCoro::Task<void> selectNumberDevices(qint64 count);
  QCoro::Task<void> invertSelectDevices();
  // The shake simulation on one phone: code 200 starts, 201 stops.
  void setPhoneSwipe(const QString& deviceId, std::int64_t code);
  void batchScreenshot();
  void hintOperateFormOver();
  void setMobileBrandList(std::optional<MobileBrandList> brand);
  // Empties the ticked pod ids of the present state without publishing.
  void clearSelectedDeviceCloudIds();

 private:
  // Sends the new tick set to the runner as its sync group, in display order, then publishes it.
  QCoro::Task<void> syncAndPublishTicks(OrderedIdSet ids, OrderedIdSet cloudIds);
  // Wakes the connection waits from the event loop: never inside a publish, whose listeners are
  // still being told, nor inside the destructor.
  void wakeConnectionWaits();

  ProviderContainer& _container;
  // The next change of the state, which the connection waits wake on; completed and replaced
  // after each publish and when the notifier goes.
  Completion<> _nextChange;
  Subscription _changes;
  // Gone with the notifier; each of its coroutines checks it after every wait.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  // Counts the emptyings of the control area; a placing that spans one keeps nothing.
  std::uint64_t _placingRound = 0;
};

namespace device_manager {
// Makes the manager channel's DeviceManagerServices of `container` forward to its
// DeviceManagerNotifier. Before the services are first read.
void provideServices(ProviderContainer& container);
}  // namespace device_manager
