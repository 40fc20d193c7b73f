// Road: a user streaming previews and controlling a phone logs out. The runner is told to clear
// its previewers, the pod simulator sees the account's streams close, and the control window
// goes away. The second account then logs in (with its second verification by SMS) and sees only
// its own phones. Afterwards no file of the application folder, logs included, holds the
// password, the code or a token in the clear.
#include <gtest/gtest.h>

#include <QSet>
#include <QWidget>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"
#include "secret_scan.h"

namespace e2e {
namespace {

const QStringList kLivePhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};
const QStringList kSecondPhones = {"二号机1", "二号机2"};

class LogoutSwitchRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(LogoutSwitchRoad,
       LogoutStopsTheAccountsStreamsAndWindowsAndTheNextAccountSeesOnlyItsPhones) {
  World& world = World::get();
  ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));
  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));

  // Previews of a group stream, and one phone is open in a control window.
  ui::openDeviceTab(1);
  ASSERT_TRUE(ui::waitFor([] { return ui::groupItem("直播") != nullptr; }));
  ui::click(ui::tickBoxOf(ui::groupItem("直播")));
  ASSERT_TRUE(world.waitForStreaming(kLivePhones)) << "the group's previews never streamed";
  ASSERT_FALSE(ui::phonesOfGroup("直播").isEmpty());
  ASSERT_TRUE(ui::doubleClickRow(kLivePhones.front()));
  ASSERT_TRUE(ui::waitFor([] { return !ui::controlWindows().isEmpty(); }))
      << "no control window opened";
  const std::size_t before = world.journal().size();

  // Log out from the user's page.
  ASSERT_TRUE(road_steps::showUserPage());
  QWidget* logout = ui::waitForShown("QAbstractButton", "logout");
  ASSERT_NE(logout, nullptr);
  ui::click(logout);

  EXPECT_TRUE(world.waitForManagerMessage([&](const ManagerMessage& message) {
    return message.fromApp && message.method == "ClearPreviewers";
  })) << "the runner was never told to clear its previewers";
  // Every pod that streamed sees its connection end.
  EXPECT_TRUE(world.waitForStreamsClosed(kLivePhones, before))
      << "not every stream of the account closed";
  EXPECT_TRUE(ui::waitFor([] { return ui::controlWindows().isEmpty(); }))
      << "the control window stayed open";
  EXPECT_TRUE(ui::waitFor([] { return ui::tiles().isEmpty(); })) << "tiles stayed in view";

  // The second account: "未登录" in the title bar opens the login, then the password and the
  // second verification with the SMS code (the login gives way to it).
  QWidget* titleName = ui::waitForShown("TitleBarUserArea");
  ASSERT_NE(titleName, nullptr);
  ASSERT_TRUE(ui::waitFor([titleName] {
    for (QWidget* label : ui::shown("QLabel", titleName)) {
      if (label->property("text").toString() == "未登录") return true;
    }
    return false;
  })) << "the title bar never showed the logged-out state";
  ui::click(titleName);
  // The helper answers the second verification with the SMS code, as the user does.
  ASSERT_TRUE(ui::logInWithPassword(kSecondAccount));

  ui::openDeviceTab(0);
  ASSERT_TRUE(ui::waitFor([] { return ui::phoneNames() == kSecondPhones; }))
      << ui::phoneNames().join(',').toStdString();
  ui::openDeviceTab(1);
  ASSERT_TRUE(ui::waitFor([] { return ui::groupNames() == QStringList{"默认分组"}; }))
      << ui::groupNames().join(',').toStdString();
  EXPECT_EQ(ui::phonesOfGroup("默认分组"), kSecondPhones);

  // Nothing under the application folder holds a secret in the clear.
  QSet<QString> secrets = secret_scan::tokensSentToRunner(world);
  EXPECT_FALSE(secrets.isEmpty()) << "no phone token went to the runner";
  secrets << QString::fromLatin1(kDemoAccount.password) << QString::fromLatin1(kSmsCode);
  const QStringList holding =
      secret_scan::filesHolding(world.appFolder(), secrets, secret_scan::sessionToken());
  EXPECT_TRUE(holding.isEmpty()) << holding.join('\n').toStdString();
}

}  // namespace
}  // namespace e2e
