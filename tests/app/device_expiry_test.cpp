// The expiring phones that the device lists show: every sync refills the device data state's
// expiry map with the service's own phones whose time left the rows draw as a warning.
#include "device_state_fixture.h"

namespace device_state_test {
namespace {

using DeviceExpiry = DeviceStates;

Device leaving(const char* id, const char* endTime, int authType = 0) {
  Device device = phone(id);  // the server's time is 2025-01-01 00:00:00
  device.endTime = QString::fromLatin1(endTime);
  device.authType = authType;
  return device;
}

QStringList expiringIds(const DeviceDataState& state) {
  QStringList ids;
  const auto found = state.mapDeviceExpire.find("lumoyun");
  if (found == state.mapDeviceExpire.end()) return ids;
  for (const Device& device : found->second) ids << *device.id;
  ids.sort();
  return ids;
}

TEST_F(DeviceExpiry, EachSyncListsTheOwnSuppliersPhonesWithAWarningTimeLeft) {
  service.reply("GET", "/api/mobileGroup/list",
                Reply::envelope(200, Json::array({{{"id", "1"},
                                                   {"name", "默认分组"},
                                                   {"supplierCode", "lumoyun"},
                                                   {"isDefault", 0}}})));
  Device noEnd = phone("6");
  noEnd.endTime.reset();
  const std::vector<Device> first{
      leaving("1", "2025-01-03 12:00:00"),     // own, 2.5 days: listed
      leaving("2", "2025-01-11 00:00:00"),     // own, 10 days
      leaving("3", "2025-01-06 00:00:00", 2),  // lent to this account, 5 days
      leaving("4", "2025-01-02 00:00:00", 2),  // lent to this account, 1 day: listed
      leaving("5", "2024-12-31 00:00:00"),     // expired: listed
      noEnd,                                   // no end time
  };
  auto serverList = [this](const std::vector<Device>& devices) {
    Json list = Json::array();
    for (const Device& device : devices) list.push_back(device.toJson());
    service.reply("GET", "/api/userProduct/rewShiftList", Reply::envelope(200, list));
  };
  serverList(first);
  test_support::runTask(data().syncDevicesData());
  EXPECT_EQ(expiringIds(data().state()), QStringList({"1", "4", "5"}));

  // Phone 1 renewed, phone 2 now close to its end.
  std::vector<Device> second = first;
  second[0].endTime = "2025-02-01 00:00:00";
  second[1].endTime = "2025-01-07 00:00:00";
  serverList(second);
  test_support::runTask(data().syncDevicesData());
  EXPECT_EQ(expiringIds(data().state()), QStringList({"2", "4", "5"}));

  data().init();
  EXPECT_TRUE(expiringIds(data().state()).isEmpty());
}

}  // namespace
}  // namespace device_state_test
