/*
 * Takes the starting values from the notifiers and then turns their changes into signals that a
 * list's rows share.
 */
#include "screen/device/list/device_row_watch.h"

#include "provider/device_data.h"
#include "provider/device_manager.h"
#include "provider/provider_container.h"
#include "provider/user_data.h"

DeviceRowWatch::DeviceRowWatch(ProviderContainer& container, QObject* parent) : QObject(parent) {
  DeviceDataNotifier& data = container.read<DeviceDataNotifier>();
  _placed = data.state().selectedDeviceIds();
  _widthStatus = container.read<UserDataNotifier>().state().deviceListWidthStatus;
  _data = data.listen([this](const DeviceDataState& state) {
    // The set is replaced before either signal, so slots that call isPlaced() see the new state.
    _placed = state.selectedDeviceIds();
    emit placedChanged();
    emit changed();
  });
  _manager =
      container.read<DeviceManagerNotifier>().listen([this](const auto&) { emit changed(); });
  _user = container.read<UserDataNotifier>().listen([this](const UserDataState& state) {
    // The user state also changes for other reasons, such as a login, which must not make the rows
    // move their badges.
    if (state.deviceListWidthStatus == _widthStatus) return;
    _widthStatus = state.deviceListWidthStatus;
    emit widthChanged(_widthStatus);
  });
}
