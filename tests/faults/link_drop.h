#pragma once

#include <set>
#include <string>
#include <vector>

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

// The application's refresh of the phones' connections ("刷新连接"): the old sessions go, new
// ones start. Bounded generously: with many phones streaming the runner is busy.
inline void Reconnect(AppSide& app, const PodsimProcess& podsim, const std::vector<Phone>& phones) {
  EncodableList ids;
  EncodableList records;
  for (const Phone& phone : phones) {
    ids.push_back(EncodableValue(phone.id));
    records.push_back(PodRecordOf(podsim, phone));
  }
  EXPECT_EQ(app.Call("EndPreview", Map({{"ids", ids}, {"reconnect", true}}), 300000ms).kind,
            engine::MethodReply::Kind::kSuccess);
  EXPECT_EQ(app.Call("StartPreview", std::move(records), 300000ms).kind,
            engine::MethodReply::Kind::kSuccess);
}

}  // namespace sessions_test
