// Roads: a user double-clicks the row of a phone that is not in the control area. The phone is
// placed there and streams, and its control window opens: the pod simulator is asked for
// control of the phone. A phone whose pod the simulator does not serve gets the failed tile and
// no control window.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <functional>

#include "control/dialog_lumo_form.h"
#include "e2e_ui.h"
#include "e2e_world.h"
#include "posted_events.h"

namespace e2e {
namespace {

const QString kOnlinePhone = QStringLiteral("主力机");
const QString kOfflinePhone = QStringLiteral("离线机");  // its pod is not served

class RowDoubleClickRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    World& world = World::get();
    ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));
    ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));
    ui::openDeviceTab(0);
  }
  static void TearDownTestSuite() { World::stop(); }

  // Double-clicks the phone's row in the all-devices list while the control area is empty.
  static ::testing::AssertionResult doubleClickRowOf(const QString& phone) {
    if (!ui::tiles().isEmpty()) {
      return ::testing::AssertionFailure() << "the control area is not empty";
    }
    return ui::doubleClickRow(phone);
  }

  // How often the application asked the runner to open a control window.
  static int controlRequests() {
    int count = 0;
    for (const ManagerMessage& message : World::get().managerMessages()) {
      count += message.fromApp && message.method == "StartControl";
    }
    return count;
  }
};

// The value under the key of a map argument; none when it is not there.
std::optional<engine::EncodableValue> valueAt(const engine::EncodableValue& map, const char* key) {
  const auto* entries = std::get_if<engine::EncodableMap>(&map);
  if (entries == nullptr) return std::nullopt;
  const auto found = entries->find(engine::EncodableValue(std::string(key)));
  if (found == entries->end()) return std::nullopt;
  return found->second;
}

// Whether the message is the runner's report of the phone's connection with the status.
bool reportsStatus(const ManagerMessage& message, const QString& phone, std::int32_t status) {
  return !message.fromApp && message.method == "ConnectionChanged" &&
         valueAt(message.arguments, "name") == engine::EncodableValue(phone.toStdString()) &&
         valueAt(message.arguments, "status") == engine::EncodableValue(status);
}

// Whether the message asks the runner to start previews, the phone's among them.
bool startsPreviewOf(const ManagerMessage& message, const QString& phone) {
  if (!message.fromApp || message.method != "StartPreview") return false;
  const auto* records = std::get_if<engine::EncodableList>(&message.arguments);
  return records != nullptr &&
         std::any_of(records->begin(), records->end(), [&](const engine::EncodableValue& record) {
           return valueAt(record, "name") == engine::EncodableValue(phone.toStdString());
         });
}

TEST_F(RowDoubleClickRoads, ADoubleClickOnTheRowPlacesThePhoneAndOpensItsControlWindow) {
  World& world = World::get();
  const std::optional<std::string> pod = world.podOf(kOnlinePhone);
  ASSERT_TRUE(pod);
  ASSERT_TRUE(doubleClickRowOf(kOnlinePhone));

  CDialogLumoForm* window = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    window = world.controlWindowOf(kOnlinePhone);
    return window != nullptr && window->isVisible();
  })) << "no control window for "
      << kOnlinePhone.toStdString();
  EXPECT_EQ(window->windowTitle(), kOnlinePhone);
  // The phone's client asked its pod for control.
  EXPECT_TRUE(world.waitForJournal([&](const Json& entry) {
    return entry["pod"] == *pod && entry["op"] == 9 && entry["args"].value("on", false);
  })) << "the pod was never asked for control";
  // One request opened the one window, once the phone streamed (a message is recorded once it
  // has been answered); its preview was started once, and it has its tile in the control area.
  ASSERT_TRUE(world.waitForManagerMessage([](const ManagerMessage& message) {
    return message.fromApp && message.method == "StartControl";
  }));
  EXPECT_EQ(controlRequests(), 1);
  const std::vector<ManagerMessage>& messages = world.managerMessages();
  // Where the first message that matches stands among the messages.
  const auto firstAt = [&messages](const std::function<bool(const ManagerMessage&)>& matches) {
    return std::distance(messages.begin(), std::find_if(messages.begin(), messages.end(), matches));
  };
  EXPECT_LT(firstAt([](const auto& message) { return reportsStatus(message, kOnlinePhone, 2); }),
            firstAt([](const auto& message) {
              return message.fromApp && message.method == "StartControl";
            }))
      << "the window was asked for before the phone streamed";
  EXPECT_EQ(
      std::count_if(messages.begin(), messages.end(),
                    [](const auto& message) { return startsPreviewOf(message, kOnlinePhone); }),
      1);
  EXPECT_EQ(ui::controlWindows().size(), 1);
  EXPECT_EQ(ui::tiles().size(), 1);
}

TEST_F(RowDoubleClickRoads, ADoubleClickOnTheRowOfAPhoneThatCannotConnectLeavesItsTileFailed) {
  World& world = World::get();
  ASSERT_TRUE(doubleClickRowOf(kOfflinePhone));

  ASSERT_TRUE(world.waitForManagerMessage([](const ManagerMessage& message) {
    return reportsStatus(message, kOfflinePhone, -4);
  })) << "the failed connection was never reported";
  QWidget* tile = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    const QList<QWidget*> shown = ui::tiles();
    tile = shown.size() == 1 ? shown.front() : nullptr;
    // The failed tile: no loading ring and no picture.
    return tile != nullptr && ui::shown("VarnoCircularProgress", tile).isEmpty() &&
           ui::tileTexture(tile) == -1;
  })) << "the phone's tile never showed the failed state";
  // The report has been handled by now, and with it whatever the double click did after it.
  ASSERT_TRUE(test_support::postedEventsHandled());
  EXPECT_EQ(controlRequests(), 0);
  EXPECT_EQ(world.controlWindowOf(kOfflinePhone), nullptr);
  EXPECT_TRUE(ui::controlWindows().isEmpty());
}

}  // namespace
}  // namespace e2e
