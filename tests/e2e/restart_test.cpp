// Road: the user restarts phones of the live group from their tiles, one on each client stack.
// The demo service has the pod simulator take each phone down for its restart time: the tile
// shows the loading ring, and leaves it as the phone's link goes (the failed state with its
// refresh icon); once the simulator has the phone back, a click on the tile connects it again
// and it streams.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "engine/codec/encodable_value.h"
#include "engine/host/engine.h"
#include "engine/host/view_controller.h"
#include "engine/textures/texture_registrar.h"
#include "road_steps.h"
#include "window/velt_window.h"

namespace e2e {
namespace {

const QStringList kLivePhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};
// "直播01" streams through the service's own client library, "直播02" through the player SDK.
const QStringList kRestarted = {"直播01", "直播02"};

class RestartRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

// The status of a "ConnectionChanged" event of the runner for the device, none for another.
std::optional<std::int32_t> statusFor(const ManagerMessage& message, const std::string& id) {
  if (message.fromApp || message.method != "ConnectionChanged") return std::nullopt;
  const auto* map = std::get_if<engine::EncodableMap>(&message.arguments);
  if (map == nullptr) return std::nullopt;
  const auto device = map->find(engine::EncodableValue(std::string("deviceId")));
  const auto status = map->find(engine::EncodableValue(std::string("status")));
  if (device == map->end() || status == map->end()) return std::nullopt;
  const auto* deviceId = std::get_if<std::string>(&device->second);
  const auto* code = std::get_if<std::int32_t>(&status->second);
  if (deviceId == nullptr || *deviceId != id || code == nullptr) return std::nullopt;
  return *code;
}

// Waits for the runner to report the status for the device after its first `since` messages.
bool waitForStatus(const std::string& id, std::int32_t status, std::size_t since) {
  World& world = World::get();
  return ui::waitFor([&] {
    const auto& messages = world.managerMessages();
    for (std::size_t i = since; i < messages.size(); ++i) {
      if (statusFor(messages[i], id) == status) return true;
    }
    return false;
  });
}

bool showsRing(QWidget* tile) { return !ui::shown("VarnoCircularProgress", tile).isEmpty(); }

TEST_F(RestartRoad, ARestartedPhonesTileLeavesTheRingAndStreamsAgainOnceThePodIsBack) {
  World& world = World::get();
  ASSERT_TRUE(ui::logInAndPlaceGroup(kDemoAccount, "直播"));
  ASSERT_TRUE(world.waitForStreaming(kLivePhones)) << "the group's previews never streamed";
  engine::TextureRegistrar* textures =
      world.window().view_controller()->engine()->texture_registrar();

  for (const QString& name : kRestarted) {
    SCOPED_TRACE(name.toStdString());
    const std::optional<std::string> pod = world.podOf(name);
    const std::optional<std::string> id = world.deviceIdOf(name);
    ASSERT_TRUE(pod && id);
    QPointer<QWidget> tile = ui::tileShowing(*world.textureOf(name));
    ASSERT_NE(tile, nullptr);

    // "重启云手机" on the tile, confirmed with "重启".
    const std::size_t before = world.managerMessages().size();
    ASSERT_TRUE(road_steps::pickFromMenu(tile, "重启云手机"));
    QWidget* dialog = ui::waitForShown("QWidget", "deviceRestartConfirmationDialog");
    ASSERT_NE(dialog, nullptr);
    QWidget* restart = nullptr;
    for (QWidget* button : ui::shown("QAbstractButton", dialog)) {
      if (button->property("text").toString() == "重启") restart = button;
    }
    ASSERT_NE(restart, nullptr);
    ui::click(restart);

    // The tile waits for the phone, which the simulator takes down.
    EXPECT_TRUE(ui::waitFor([&] { return tile && showsRing(tile); })) << "no loading ring";
    EXPECT_TRUE(world.waitForManagerMessage([&](const ManagerMessage& message) {
      return message.fromApp && message.method == "RestartPhone";
    })) << "the runner was never told of the restart";
    ASSERT_TRUE(world.waitForPodsimOutput("podsim: pod " + *pod + " restarting for"))
        << world.podsimOutput();

    // The phone's link goes: the tile leaves the ring for the failed state.
    ASSERT_TRUE(waitForStatus(*id, -4, before)) << "the lost link was never reported";
    ASSERT_TRUE(ui::waitFor([&] { return tile && !showsRing(tile); }))
        << "the tile kept its loading ring";
    EXPECT_EQ(ui::tileTexture(tile), -1);

    // Back after the restart: a click on the tile connects the phone again, and it streams.
    ASSERT_TRUE(world.waitForPodsimOutput("podsim: pod " + *pod + " is back"))
        << world.podsimOutput();
    const std::size_t reconnecting = world.managerMessages().size();
    ui::click(tile);
    ASSERT_TRUE(waitForStatus(*id, 2, reconnecting)) << "the phone never streamed again";
    const std::optional<std::int64_t> texture = world.textureOf(name);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(ui::waitFor([&] { return tile && ui::tileTexture(tile) == *texture; }));
    EXPECT_TRUE(ui::waitFor([&] { return !textures->LatestFrame(*texture).isNull(); }))
        << "the new preview got no frame";
  }
}

}  // namespace
}  // namespace e2e
