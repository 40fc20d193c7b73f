#pragma once

// The device states in tests: a real device database in a temporary folder, the manager
// channel with a fake runner, the loopback fake service for the connection data, a recording
// dialog service for the loading overlay and dialogs, and the toasts and notices as shown.
#include <QLabel>
#include <QSet>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "bridge_fixture.h"
#include "commons/global.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/http/http.h"
#include "commons/utils/dialog_service.h"
#include "commons/utils/overlay/overlay_host.h"
#include "database/app_database.h"
#include "database/device_group.h"
#include "fake_service.h"
#include "posted_events.h"
#include "provider/device_data.h"
#include "provider/device_dialog_builders.h"
#include "provider/device_manager.h"
#include "provider/device_tree.h"
#include "run_task.h"
#include "settings_fixture.h"

namespace device_state_test {

using bridge_test::EncodableList;
using bridge_test::EncodableMap;
using bridge_test::EncodableValue;
using fake_service::Reply;

inline const char kBatchToken[] = "/api/phone/connect/phone/yhBatchV2";
inline const char kCommand[] = "/api/phone/command";

class RecordingDialogs : public DialogService {
 public:
  void show(Builder builder, const QString& tag, bool) override {
    calls << "show " + tag;
    delete builder();
  }
  void showLoading(const QString& text) override {
    calls << "loading " + text;
    if (covering) OverlayHost::instance().showLoading(new QLabel(text));
  }
  void closeLoading() override {
    calls << "close";
    if (covering) OverlayHost::instance().closeLoading();
  }
  QStringList calls;
  // The loading box is also shown as the real one is: an overlay over the fixture's host window
  // that takes every click on what it covers, for cases that click through the window.
  bool covering = false;
};

// A phone of the service's own cloud; `id` doubles as its name's stem, its pod id is "p" + id.
inline Device phone(const QString& id, const QString& group = "1") {
  Device device;
  device.id = id;
  device.name = "phone" + id;
  device.code = "code" + id;
  device.cloudId = "p" + id;
  device.groupId = group;
  device.supplierCode = "lumoyun";
  device.authType = 0;
  device.isAuthorizedOperate = 1;
  device.freezeStatus = 0;
  device.now = "2025-01-01 00:00:00";
  device.endTime = "2025-03-01 00:00:00";
  return device;
}

// A group of the service's own cloud.
inline DeviceGroup group(const QString& id, const QString& name) {
  DeviceGroup made;
  made.id = id;
  made.name = name;
  made.supplierCode = "lumoyun";
  made.isDefault = 0;
  return made;
}

// An item of the connection-data answer in its token form.
inline Json tokenItem(const QString& upId, const QString& cmNo) {
  return Json{{"upId", upId.toStdString()},
              {"cmNo", cmNo.toStdString()},
              {"resultInfo", {{"connectUrl", "host.example"}, {"connectToken", "tok"}}}};
}

// The service's answer to the connection-data request held back until released, as a slow
// service gives it: {"code": 200, "data": items}. Released at the latest when it goes.
class HeldConnectionData {
 public:
  HeldConnectionData(fake_service::FakeService& service, Json items);
  ~HeldConnectionData() { release(); }
  HeldConnectionData(const HeldConnectionData&) = delete;
  HeldConnectionData& operator=(const HeldConnectionData&) = delete;
  void release();

 private:
  // Shared with the service's thread, which may still wake after this is gone.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  std::shared_ptr<Gate> _gate = std::make_shared<Gate>();
};

// The ids of a channel call's {"ids": [...]} argument, or of a list of pod records.
QStringList idsOf(const EncodableValue& arguments);
// One text, integer or boolean value of a map as text ("<none>" when absent).
QString valueOf(const EncodableValue& map, const std::string& key);

class DeviceStates : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The rows written into the device table (and group "1", "默认分组").
  void store(const std::vector<Device>& devices);
  // Server answers for a device sync that returns `devices` (in group "1", "默认分组").
  void answerSync(const std::vector<Device>& devices);
  // The fake runner's calls so far as "Method ids" (the ids of the argument), then forgotten.
  // With `expected`, first waits until that many calls arrived since the last time (a message
  // may take seconds on a loaded machine); without, waits for a messenger round trip, after
  // which every call already sent has arrived, for checks that nothing was sent.
  QStringList runnerCalls(std::size_t expected = 0);
  // Runs a query on the database worker and waits for its answer. The worker runs its jobs in
  // order and their results reach the GUI thread in order: by then every query asked for before
  // (a stream's first read included) has been answered and its listeners called.
  static void databaseRoundTrip();
  // Waits until the runner has received `count` calls.
  bool runnerReceived(std::size_t count);
  // Waits until a call of `method` arrived since the calls were last taken.
  bool runnerSent(const std::string& method);

  DeviceManagerNotifier& manager() { return providers.container.read<DeviceManagerNotifier>(); }
  DeviceDataNotifier& data() { return providers.container.read<DeviceDataNotifier>(); }
  DeviceTreeNotifier& tree() { return providers.container.read<DeviceTreeNotifier>(); }
  // Places the phones in the control area without any connection request.
  void placeQuietly(const std::vector<Device>& devices);

  fixtures::SettingsFolder folder;
  bridge_test::FakeRunner runner{bridge_test::kManagerChannel};
  bridge_test::AppProviders providers;
  fake_service::FakeService service;
  RecordingDialogs dialogs;
  // The ids of the phones whose over-expiry notice was built (shown over `overlayHost`).
  QStringList overExpireNotices;
  QWidget overlayHost;
  std::size_t seenCalls = 0;
};

}  // namespace device_state_test
