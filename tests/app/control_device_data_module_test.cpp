// The list of controlled devices: what removeControl takes away and that its listeners hear of
// every removal, in the order they were added.
#include <gtest/gtest.h>

#include "commons/global.h"
#include "data/control_device_data_module.h"

namespace {

TEST(ControlDeviceDataModule, RemoveControlTakesTheFirstOccurrencesAndAlwaysNotifies) {
  const struct {
    const char* name;
    QStringList devices;
    QStringList groups;
    // These ids are put straight into channelDevices during setup, so a case can list a device
    // that has no record, as the last one does.
    QStringList records;  // ids with a channel record
    QString id;
    // Passed on as the second argument, it names the group to take away; nullopt leaves the groups
    // alone.
    std::optional<QString> extra;
    QStringList devicesAfter;
    QStringList groupsAfter;
    QStringList recordsAfter;
  } cases[] = {
      {"unknown id: nothing changes",
       {"d1"},
       {"g1"},
       {"d1"},
       "d9",
       std::nullopt,
       {"d1"},
       {"g1"},
       {"d1"}},
      {"null extra keeps the groups",
       {"d1", "d2"},
       {"g1"},
       {"d1", "d2"},
       "d1",
       std::nullopt,
       {"d2"},
       {"g1"},
       {"d2"}},
      {"twice listed: only the first goes",
       {"d1", "d2", "d1"},
       {"g1", "g2", "g1"},
       {"d1"},
       "d1",
       "g1",
       {"d2", "d1"},
       {"g2", "g1"},
       {}},
      {"extra not listed", {"d1"}, {"g1"}, {}, "d1", "g7", {}, {"g1"}, {}},
  };
  // In the twice-listed case, removing d1 from d1, d2, d1 leaves d2, d1, yet the record of d1 goes
  // although the id is still listed once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlDeviceDataModule module;
    module.controlledDeviceIds = c.devices;
    module.controlledGroupIds = c.groups;
    for (const QString& id : c.records) {
      RequestChannelDevice record;
      record.pod.id = id;
      module.channelDevices.insert(id, record);
    }
    int notified = 0;
    Subscription listening = module.addListener([&] { ++notified; });

    module.removeControl(c.id, c.extra);

    // One call gives one notification, whether it removed nothing or a device, a group and a
    // record together.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(module.controlledDeviceIds, c.devicesAfter);
    EXPECT_EQ(module.controlledGroupIds, c.groupsAfter);
    EXPECT_EQ(module.channelDevices.keys(), c.recordsAfter);
  }
}

TEST(ControlDeviceDataModule, ListenersRunInOrderAndAnEndedOneIsNotCalled) {
  ControlDeviceDataModule module;
  QStringList calls;
  // Declared ahead of the first listener because that lambda captures it by reference; it is
  // filled before notifyListeners runs.
  Subscription second;
  Subscription first = module.addListener([&] {
    calls << "first";
    second.cancel();  // ends the next listener before its turn
  });
  second = module.addListener([&] { calls << "second"; });
  Subscription third = module.addListener([&] { calls << "third"; });

  module.notifyListeners();
  EXPECT_EQ(calls, QStringList({"first", "third"}));

  calls.clear();
  first.cancel();
  // Both calls name an unknown id, but a single "third" is expected: removeControl notifies even
  // then, as the table above shows, so removeChannelData must stay silent.
  module.removeChannelData("none");
  module.removeControl("none", std::nullopt);
  EXPECT_EQ(calls, QStringList({"third"}));
}

TEST(ControlDeviceDataModule, GlobalKeepsOneInstance) {
  ControlDeviceDataModule& module = Global::controlDeviceDataModule();
  // The instance outlives this test and keeps the id, and the exact comparison below needs the
  // list to be empty beforehand.
  module.controlledDeviceIds << "kept";
  EXPECT_EQ(&Global::controlDeviceDataModule(), &module);
  EXPECT_EQ(Global::controlDeviceDataModule().controlledDeviceIds, QStringList{"kept"});
}

}  // namespace
