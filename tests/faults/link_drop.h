#pragma once

#include <set>
#include <string>

#include "sessions_fixture.h"

namespace sessions_test {

// The devices of the "ConnectionChanged" events with the status received so far.
inline std::set<std::string> DevicesWithStatus(const AppSide& app, int status) {
  std::set<std::string> devices;
  for (const Event& event : app.EventsNamed("ConnectionChanged")) {
    const auto& map = std::get<EncodableMap>(event.arguments);
    if (map.at(EncodableValue("status")) == EncodableValue(std::int32_t{status})) {
      devices.insert(std::get<std::string>(map.at(EncodableValue("deviceId"))));
    }
  }
  return devices;
}

}  // namespace sessions_test
