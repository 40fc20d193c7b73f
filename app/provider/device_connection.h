#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

#include "commons/native/pod_record.h"
#include "commons/network/model/json_reader.h"
#include "database/device.h"
#include "engine/codec/encodable_value.h"

class WindowsManagerChannel;

// What the device manager's placing, opening and renaming share: the phones' connection data as
// the service answers it, the connection entries built from it, the pod records the runner is
// given, and the manager channel the runner is reached through.
namespace device_connection {

// The states that the application itself writes into an entry.
inline constexpr std::int64_t kStarting = 1;
inline constexpr std::int64_t kFailed = -4;
inline constexpr std::int64_t kPaused = -1;
inline constexpr std::int64_t kExpired = -5;

// The entry's whole number or text under `key`, none when absent or of another type.
std::optional<std::int64_t> integerAt(const Json& entry, const char* key);
std::optional<QString> stringAt(const Json& entry, const char* key);

QString cloudIdOf(const Device& device);

// The connection data of the batch answer's usable items by device id, each as an entry
// {"podId", "connectUrl", "connectPort", "connectToken"} without its state.
std::map<QString, Json> tokensOf(const Json& data);

// The pod record of a phone from its connection entry and its row, as "StartPreview" sends it.
PodRecord podRecordOf(const Json& entry, const Device& device);

WindowsManagerChannel& channel();
// Sends a channel call without waiting for its answer.
void sendDetached(QCoro::Task<engine::EncodableValue> call);

}  // namespace device_connection
