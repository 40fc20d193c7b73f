/*
 * Drops devices from the controlled lists and tells listeners about it. The listeners sit in a
 * block of their own behind a shared_ptr: a Subscription holds it only weakly, so one that ends
 * after the module is gone finds nothing to erase and does nothing.
 */
#include "data/control_device_data_module.h"

#include <algorithm>

void ControlDeviceDataModule::removeControl(const QString& id,
                                            const std::optional<QString>& extra) {
  if (extra) controlledGroupIds.removeOne(*extra);
  channelDevices.remove(id);
  controlledDeviceIds.removeOne(id);
  removeChannelData(id);
  notifyListeners();
}

void ControlDeviceDataModule::removeChannelData(const QString& id) { channelDevices.remove(id); }

Subscription ControlDeviceDataModule::addListener(std::function<void()> listener) {
  // Ids only count up, so an ended subscription cannot erase a listener added later.
  const std::uint64_t id = _listeners->nextId++;
  _listeners->entries.emplace_back(id,
                                   std::make_shared<std::function<void()>>(std::move(listener)));
  std::weak_ptr<Listeners> weak = _listeners;
  return Subscription([weak, id] {
    if (auto listeners = weak.lock()) {
      std::erase_if(listeners->entries, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

void ControlDeviceDataModule::notifyListeners() {
  // Listeners added during the round wait for the next one; one removed before its turn is
  // not called.
  const std::shared_ptr<Listeners> listeners = _listeners;
  // The round runs over a copy because a listener may add or end subscriptions while it runs,
  // which would invalidate iterators into entries.
  const auto round = listeners->entries;
  for (const auto& [id, listener] : round) {
    const bool subscribed = std::any_of(listeners->entries.begin(), listeners->entries.end(),
                                        [id = id](const auto& entry) { return entry.first == id; });
    if (subscribed) (*listener)();
  }
}
