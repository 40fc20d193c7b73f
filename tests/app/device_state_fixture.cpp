/*
 * Sets up and takes down the surroundings the device state tests run in, and holds the steps they
 * share: filling the device table, scripting the sync's answers and reading back what the runner
 * was sent. Channel calls pile up in `runner.calls`, and `seenCalls` marks how far a test has
 * read, so `runnerCalls` returns just what came since the last take. SetUp puts pointers to the
 * fixture's own members into process-wide places, and TearDown takes them out again before those
 * members are destroyed.
 */
#include "device_state_fixture.h"

#include <chrono>

#include "commons/utils/overlay/overlay_host.h"
#include "database/device_group.h"
#include "engine/codec/encodable_value_text.h"

namespace device_state_test {

using namespace std::chrono_literals;

HeldConnectionData::HeldConnectionData(fake_service::FakeService& service, Json items) {
  service.route("POST", kBatchToken,
                [gate = _gate, items = std::move(items)](const fake_service::RecordedRequest&) {
                  std::unique_lock lock(gate->mutex);
                  // The predicate lets a request that comes after the release through at once, and
                  // sends a thread woken without one back to waiting.
                  gate->opened.wait(lock, [&] { return gate->open; });
                  return Reply::envelope(200, items);
                });
}

void HeldConnectionData::release() {
  {
    // The flag changes under the mutex, so a handler that has just found it false cannot miss the
    // wake-up before it sleeps. A second call, as from the destructor after an explicit release,
    // changes nothing.
    std::lock_guard lock(_gate->mutex);
    _gate->open = true;
  }
  _gate->opened.notify_all();
}

// A map is searched for its "ids" list, and otherwise the argument itself must be the list. Any
// other shape gives no ids, which `runnerCalls` turns into the method and a bare space, as in
// "SetSyncMode ".
QStringList idsOf(const EncodableValue& arguments) {
  const EncodableList* list = std::get_if<EncodableList>(&arguments);
  if (const auto* map = std::get_if<EncodableMap>(&arguments)) {
    const auto found = map->find(EncodableValue("ids"));
    list = found == map->end() ? nullptr : std::get_if<EncodableList>(&found->second);
  }
  QStringList ids;
  if (list == nullptr) return ids;
  for (const EncodableValue& item : *list) {
    if (const auto* text = std::get_if<std::string>(&item)) {
      ids << QString::fromStdString(*text);
    } else {
      ids << valueOf(item, "id");
    }
  }
  return ids;
}

QString valueOf(const EncodableValue& map, const std::string& key) {
  const auto* entries = std::get_if<EncodableMap>(&map);
  if (entries == nullptr) return "<none>";
  const auto found = entries->find(EncodableValue(key));
  if (found == entries->end()) return "<none>";
  const EncodableValue& value = found->second;
  if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  if (const auto* small = std::get_if<std::int32_t>(&value)) return QString::number(*small);
  if (const auto* large = std::get_if<std::int64_t>(&value)) return QString::number(*large);
  return QString::fromStdString(engine::DescribeValue(value));
}

void DeviceStates::SetUp() {
  bridge_test::hub();
  WindowsManagerChannel::initialize();
  service.start();
  Global::apiBase = QString::fromStdString(service.baseUrl());
  DialogService::install(&dialogs);
  OverlayHost::instance().install(&overlayHost);
  providers.container.read<DeviceDialogBuilders>().add(
      "deviceOverExpireConfirmationDialog", [this](const std::any& args) {
        overExpireNotices << std::any_cast<Device>(args).id.value_or("-");
        return new QLabel("expired");
      });
  device_manager::provideServices(providers.container);
}

void DeviceStates::TearDown() {
  bridge_test::messengerRoundTrip();  // detached channel calls have their answers
  Global::closeDatabase();
  OverlayHost::instance().install(nullptr);
  DialogService::install(nullptr);
  Global::apiBase.clear();
  service.stop();
}

void DeviceStates::store(const std::vector<Device>& devices) {
  AppDatabase& database = Global::database();
  std::vector<SqlWrite> writes{database.deviceGroups.insert(group("1", "默认分组"))};
  for (const Device& device : devices) writes.push_back(database.devices.insert(device));
  test_support::runTask(database.batch(std::move(writes)));
}

void DeviceStates::answerSync(const std::vector<Device>& devices) {
  service.reply("GET", "/api/mobileGroup/list",
                Reply::envelope(200, Json::array({{{"id", "1"},
                                                   {"name", "默认分组"},
                                                   {"supplierCode", "lumoyun"},
                                                   {"isDefault", 0}}})));
  Json list = Json::array();
  for (const Device& device : devices) list.push_back(device.toJson());
  service.reply("GET", "/api/userProduct/rewShiftList", Reply::envelope(200, list));
}

QStringList DeviceStates::runnerCalls(std::size_t expected) {
  if (expected > 0) {
    // The wait counts from the last take: with `seenCalls` at 3 and `expected` at 2 it wants 5
    // calls in all. EXPECT lets the method go on, so after a timeout the calls that did arrive are
    // still returned.
    EXPECT_TRUE(runnerReceived(seenCalls + expected)) << expected << " calls";
  }
  bridge_test::messengerRoundTrip();
  QStringList calls;
  for (std::size_t i = seenCalls; i < runner.calls.size(); ++i) {
    const auto& call = runner.calls[i];
    calls << QString::fromStdString(call.method) + " " + idsOf(call.arguments).join(",");
  }
  seenCalls = runner.calls.size();
  return calls;
}

void DeviceStates::databaseRoundTrip() {
  test_support::runTask(Global::database().select(SqlQuery{QStringLiteral("SELECT 1"), {}, {}}));
}

bool DeviceStates::runnerReceived(std::size_t count) {
  return bridge_test::eventually([&] { return runner.calls.size() >= count; });
}

bool DeviceStates::runnerSent(const std::string& method) {
  // The search starts at `seenCalls` but does not move it, so a later `runnerCalls` still returns
  // the call found here.
  return bridge_test::eventually([&] {
    for (std::size_t i = seenCalls; i < runner.calls.size(); ++i) {
      if (runner.calls[i].method == method) return true;
    }
    return false;
  });
}

void DeviceStates::placeQuietly(const std::vector<Device>& devices) {
  // The server gives no connection data: the phones are placed with failed entries.
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  test_support::runTask(data().selectDevices(devices, true));
  // Placing the phones leaves traces of its own; they are dropped so that a test counts from
  // nothing.
  runnerCalls();
  dialogs.calls.clear();
  service.clearRequests();
}

}  // namespace device_state_test
