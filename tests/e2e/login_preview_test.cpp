// Road: a user logs in with the password; the device page lists the account's phones by group
// as the demo service has them; ticking a group places its phones in the control area, whose
// tiles show the phones' screens streamed from the pod simulator.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QWidget>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "engine/host/engine.h"
#include "engine/host/view_controller.h"
#include "engine/textures/texture_registrar.h"
#include "window/velt_window.h"

namespace e2e {
namespace {

const QStringList kGroups = {"默认分组", "工作室", "账号养护", "挂机", "直播"};
const QStringList kLivePhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};

class LoginPreviewRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(LoginPreviewRoad, PasswordLoginListsThePhonesByGroupAndTheTilesShowTheirScreens) {
  World& world = World::get();
  ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));
  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));

  // The groups tab lists the account's groups; the live group holds its six phones.
  ui::openDeviceTab(1);
  // The orders are the list's own (tested with the list); here the names are the account's.
  ASSERT_TRUE(ui::waitFor([&] { return ui::sorted(ui::groupNames()) == ui::sorted(kGroups); }))
      << ui::joined(ui::groupNames());
  EXPECT_EQ(ui::joined(ui::sorted(ui::phonesOfGroup("直播"))), ui::joined(kLivePhones));
  EXPECT_EQ(ui::joined(ui::sorted(ui::phonesOfGroup("挂机"))),
            "挂机01,挂机02,挂机03,挂机04,挂机05,挂机06");

  // Ticking the group places its phones as tiles; each streams from its own pod.
  ui::click(ui::tickBoxOf(ui::groupItem("直播")));
  ASSERT_TRUE(ui::waitFor([&] {
    for (const QString& name : kLivePhones) {
      if (!world.textureOf(name)) return false;
    }
    return true;
  })) << "not every phone of the group reported streaming";
  for (const QString& name : kLivePhones) {
    const auto pod = world.podOf(name);
    ASSERT_TRUE(pod) << name.toStdString();
    EXPECT_TRUE(world.waitForJournal([&](const Json& entry) { return entry["pod"] == *pod; }))
        << name.toStdString() << " never reached its pod";
  }

  // The tiles in view show exactly those textures, and each texture receives frames.
  QSet<qint64> expected;
  for (const QString& name : kLivePhones) expected.insert(*world.textureOf(name));
  ASSERT_TRUE(ui::waitFor([&] {
    QSet<qint64> showing;
    for (QWidget* tile : ui::tiles()) showing.insert(ui::tileTexture(tile));
    return showing == expected && ui::tiles().size() == kLivePhones.size();
  })) << ui::tiles().size()
      << " tiles in view";
  engine::TextureRegistrar* textures =
      world.window().view_controller()->engine()->texture_registrar();
  for (const qint64 texture : expected) {
    ASSERT_TRUE(ui::waitFor([&] { return !textures->LatestFrame(texture).isNull(); }))
        << "texture " << texture << " got no frame";
  }

  // The painted pictures of the tiles move as the phones' screens do.
  for (QWidget* tile : ui::tiles()) {
    const QImage first = ui::picture(tile);
    ASSERT_TRUE(ui::waitFor([&] { return ui::picture(tile) != first; }))
        << "the tile of texture " << ui::tileTexture(tile) << " did not change";
  }
}

}  // namespace
}  // namespace e2e
