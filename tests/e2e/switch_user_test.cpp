// Road: two accounts logged in with automatic login, so both are remembered; the first added
// through the switch-user dialog's add row. The user streams the first account's previews, opens
// one of its phones in a control window, and switches back to the other account from the user
// centre's "切换账号". Afterwards only the other account's phones are listed, placed and
// streamed: no row, tick, preview, control window or table row of the first remains. No file of
// the application folder, logs included, holds either account's password, the SMS code, a
// session token or a phone token in the clear (remembered tokens are stored protected).
#include <gtest/gtest.h>

#include <QSet>
#include <QWidget>
#include <algorithm>

#include "database_file.h"
#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"
#include "secret_scan.h"

namespace e2e {
namespace {

const QString kFirstGroup = QStringLiteral("直播");
const QStringList kFirstPhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};
const QStringList kSecondPhones = {"二号机1", "二号机2"};
const QString kSwitched = QStringLiteral("更新用户数据成功");

// The phone names of the devices table, sorted: what the application folder's database holds.
QStringList storedPhones(const QString& file) {
  return ui::sorted(
      database_file::queryRows(file, "SELECT name FROM devices").value_or(QStringList()));
}

// The user centre's "切换账号", waiting for the dialog it shows.
QWidget* openSwitchUserDialog() {
  if (!road_steps::showUserPage()) return nullptr;
  QWidget* button = ui::waitForShown("QAbstractButton", QStringLiteral("switchAccount"));
  if (button == nullptr) return nullptr;
  ui::click(button);
  return ui::waitForShown("SwitchUserDialog");
}

QStringList offeredAccounts(QWidget* dialog) {
  QStringList accounts;
  for (QWidget* row : ui::shown("SwitchUserItem", dialog)) accounts << row->objectName();
  return accounts;
}

bool toastShown(const QString& text) {
  for (QWidget* toast : ui::shown("VarnoToastWidget")) {
    if (toast->accessibleName() == text) return true;
  }
  return false;
}

class SwitchUserRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(SwitchUserRoad, SwitchingAccountsLeavesNothingOfTheFirstAndNoSecretInTheClear) {
  World& world = World::get();
  ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));

  // The second account first, with automatic login chosen: its token is remembered.
  QWidget* form = ui::waitForShown("AccountLogin");
  ASSERT_NE(form, nullptr);
  if (QWidget* tab = ui::shownNamed(QStringLiteral("密码登录"), form)) ui::click(tab);
  QWidget* autoLogin = ui::waitForShown("QWidget", QStringLiteral("autoLogin"), form);
  ASSERT_NE(autoLogin, nullptr);
  ui::click(autoLogin);
  ASSERT_TRUE(ui::logInWithPassword(kSecondAccount));
  ui::openDeviceTab(0);
  ASSERT_TRUE(ui::waitFor([] { return ui::phoneNames() == kSecondPhones; }))
      << ui::joined(ui::phoneNames());

  // The newest remembered login is the current account: the dialog offers only the add row,
  // which leads to the login of the first account.
  QWidget* dialog = openSwitchUserDialog();
  ASSERT_NE(dialog, nullptr) << "切换账号 showed no dialog";
  EXPECT_TRUE(offeredAccounts(dialog).isEmpty()) << ui::joined(offeredAccounts(dialog));
  QWidget* add = ui::waitForShown("QWidget", QStringLiteral("addUser"), dialog);
  ASSERT_NE(add, nullptr);
  ui::click(add);
  ASSERT_TRUE(ui::waitFor([] { return ui::shown("SwitchUserDialog").isEmpty(); }));
  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));

  // The first account's group streams, and one of its phones is open in a control window.
  ASSERT_TRUE(road_steps::showHomePage(0));
  ui::openDeviceTab(1);
  ASSERT_TRUE(ui::waitFor([] { return ui::groupItem(kFirstGroup) != nullptr; }));
  ui::click(ui::tickBoxOf(ui::groupItem(kFirstGroup)));
  ASSERT_TRUE(world.waitForStreaming(kFirstPhones)) << "the first account's previews never came";
  ASSERT_EQ(ui::joined(ui::sorted(ui::phonesOfGroup(kFirstGroup))), ui::joined(kFirstPhones));
  ASSERT_TRUE(ui::doubleClickRow(kFirstPhones.front()));
  ASSERT_TRUE(ui::waitFor([] { return !ui::controlWindows().isEmpty(); }))
      << "no control window opened";
  const std::size_t journalBefore = world.journal().size();
  const std::size_t messagesBefore = world.managerMessages().size();

  // Back to the second account, from the user centre, with its remembered token alone.
  dialog = openSwitchUserDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ui::joined(offeredAccounts(dialog)), kSecondAccount.mobile);
  QWidget* second = ui::shownNamed(kSecondAccount.mobile, dialog, "SwitchUserItem");
  ASSERT_NE(second, nullptr);
  ui::click(second);
  EXPECT_TRUE(ui::waitFor([] { return toastShown(kSwitched); })) << "the switch never succeeded";
  EXPECT_TRUE(ui::waitFor([] { return ui::shown("SwitchUserDialog").isEmpty(); }));

  // Nothing of the first account remains: its previews and streams ended, its window closed,
  // and the lists, the control area and the device table hold the second account's phones only.
  EXPECT_TRUE(ui::waitFor([&] {
    const std::vector<ManagerMessage>& messages = world.managerMessages();
    return std::any_of(messages.begin() + static_cast<long>(messagesBefore), messages.end(),
                       [](const ManagerMessage& message) {
                         return message.fromApp && message.method == "ClearPreviewers";
                       });
  })) << "the runner was never told to clear its previewers";
  EXPECT_TRUE(world.waitForStreamsClosed(kFirstPhones, journalBefore))
      << "not every stream of the first account closed";
  EXPECT_TRUE(ui::waitFor([] { return ui::controlWindows().isEmpty(); }))
      << "the first account's control window stayed open";
  EXPECT_TRUE(ui::waitFor([] { return ui::tiles().isEmpty(); })) << "tiles stayed in view";
  EXPECT_LE(ui::selectedCount(), 0) << "ticks of the first account remain";
  ASSERT_TRUE(road_steps::showHomePage(0));
  ui::openDeviceTab(0);
  EXPECT_TRUE(ui::waitFor([] { return ui::phoneNames() == kSecondPhones; }))
      << ui::joined(ui::phoneNames());
  for (const QString& name : kFirstPhones)
    EXPECT_EQ(ui::phoneRow(name), nullptr) << name.toStdString();
  ui::openDeviceTab(1);
  EXPECT_TRUE(ui::waitFor([] { return ui::groupNames() == QStringList{"默认分组"}; }))
      << ui::joined(ui::groupNames());
  EXPECT_EQ(ui::joined(ui::sorted(ui::phonesOfGroup(QStringLiteral("默认分组")))),
            ui::joined(kSecondPhones));
  const QString cache = world.appFolder() + QStringLiteral("/cache.dll");
  EXPECT_EQ(ui::joined(storedPhones(cache)), ui::joined(kSecondPhones));

  // The second account's own previews stream, and only they are placed.
  ui::click(ui::tickBoxOf(ui::groupItem(QStringLiteral("默认分组"))));
  EXPECT_TRUE(world.waitForStreaming(kSecondPhones));
  QList<qint64> secondTextures;
  for (const QString& name : kSecondPhones) secondTextures << world.textureOf(name).value_or(-2);
  const auto shownTextures = [] {
    QList<qint64> textures;
    for (QWidget* tile : ui::tiles()) textures << ui::tileTexture(tile);
    std::sort(textures.begin(), textures.end());
    return textures;
  };
  std::sort(secondTextures.begin(), secondTextures.end());
  EXPECT_TRUE(ui::waitFor([&] { return shownTextures() == secondTextures; }))
      << "the tiles show previews other than the second account's";

  // Nothing under the application folder holds a secret of either account in the clear.
  QSet<QString> secrets = secret_scan::tokensSentToRunner(world);
  EXPECT_GE(secrets.size(), kFirstPhones.size() + kSecondPhones.size())
      << "the phones' tokens never went to the runner";
  secrets << QString::fromLatin1(kDemoAccount.password)
          << QString::fromLatin1(kSecondAccount.password) << QString::fromLatin1(kSmsCode);
  const QStringList holding =
      secret_scan::filesHolding(world.appFolder(), secrets, secret_scan::sessionToken());
  EXPECT_TRUE(holding.isEmpty()) << holding.join('\n').toStdString();
}

}  // namespace
}  // namespace e2e
