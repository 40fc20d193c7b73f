#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "engine/codec/encodable_value.h"

// The map that describes one phone to the runner on the manager channel: "StartPreview" sends a
// list of them, "StartControl" one. Built from the device's connection entry and its row; the
// optional keys are sent only when set.
struct PodRecord {
  QString id{};               // the device id: key of the phone's session and of its events
  QString podId{};            // the pod id (the device's cloud id)
  QString subSupplierCode{};  // the alias supplier code, "" when the device has none
  QString code{};             // the device's code
  QString name{};             // the display name
  bool controllable = true;   // false for a view-only phone lent to this account
  std::optional<QString> connectUrl{};    // host of the stream endpoint
  std::optional<QString> connectPort{};   // its port as text, "" when the data has none
  std::optional<QString> connectToken{};  // the connection token or session id
  std::optional<std::int64_t> state{};    // the application's connection state of the phone
  std::optional<bool> owner{};            // "StartControl" only: false for a lent phone
  std::optional<std::int64_t> textureId{};

  // Texts as texts, "controllable" and "owner" as booleans, "state" and "textureId" as 32-bit
  // integers when they fit and 64-bit otherwise.
  engine::EncodableValue toEncodable() const;
};
