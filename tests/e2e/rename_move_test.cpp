// Road: on the device page a user renames a phone and moves it to another group through the
// phone's right-click menu; the left list shows the new name in the new group, and the demo
// service gives the same answer to the next client that asks.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"

namespace e2e {
namespace {

const QString kPhone = "主力机";  // phone 100001, in the default group
constexpr char kPhoneId[] = "100001";
const QString kNewName = "直播主力E2E";
const QString kFromGroup = "默认分组";
const QString kToGroup = "直播";
constexpr char kToGroupId[] = "5";

class RenameMoveRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(RenameMoveRoad, TheListsShowTheNewNameInTheNewGroupAndTheServiceAgrees) {
  World& world = World::get();
  ASSERT_TRUE(ui::waitFor([&] { return world.frame()->isVisible(); }));
  ASSERT_TRUE(ui::logInWithPassword(kDemoAccount));
  ASSERT_TRUE(ui::waitFor([] { return ui::phoneRow(kPhone) != nullptr; }));

  // Rename: the dialog opens with the current name; the user types the new one and confirms.
  ASSERT_TRUE(road_steps::pickFromMenu(ui::phoneRow(kPhone), "重命名"));
  QWidget* dialog = ui::waitForShown("QWidget", "deviceRenameConfirmationDialog");
  ASSERT_NE(dialog, nullptr);
  QWidget* field = ui::shownNamed("name", dialog);
  ASSERT_NE(field, nullptr);
  auto* edit = field->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  // The field shows the current name once it is on screen.
  EXPECT_TRUE(ui::waitFor([edit] { return edit->text() == kPhone; })) << edit->text().toStdString();
  ui::typeInto(field, kNewName);
  ASSERT_EQ(edit->text(), kNewName);
  QWidget* confirm = ui::shownNamed("confirm", dialog);
  ASSERT_NE(confirm, nullptr);
  ui::click(confirm);
  ASSERT_TRUE(ui::waitFor([] {
    return ui::phoneRow(kNewName) != nullptr && ui::phoneRow(kPhone) == nullptr;
  })) << "the list never showed the new name";

  // Move: "移动到分组" lists the groups once they are read; the user picks the target.
  ASSERT_TRUE(road_steps::pickFromMenu(ui::phoneRow(kNewName), "移动到分组"));
  QMenu* groups = road_steps::waitForMenu(kToGroup);
  ASSERT_NE(groups, nullptr) << "the group entries never came";
  ASSERT_TRUE(road_steps::chooseEntry(groups, kToGroup));

  // The groups tab: the phone is listed in the new group under its new name, and no longer in
  // the group it left.
  ui::openDeviceTab(1);
  ASSERT_TRUE(ui::waitFor([] { return ui::phonesOfGroup(kToGroup).contains(kNewName); }))
      << ui::phonesOfGroup(kToGroup).join(',').toStdString();
  const QStringList left = ui::phonesOfGroup(kFromGroup);
  EXPECT_FALSE(left.contains(kNewName)) << left.join(',').toStdString();
  EXPECT_FALSE(left.contains(kPhone)) << left.join(',').toStdString();

  // The service's next list call agrees.
  road_steps::ServiceClient service(world.servicePort(), kDemoAccount.mobile,
                                    kDemoAccount.password);
  ASSERT_TRUE(service.loggedIn());
  const Json stored = road_steps::phoneById(service.phones(), kPhoneId);
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored["name"], kNewName.toStdString());
  EXPECT_EQ(stored["groupId"], kToGroupId);
}

}  // namespace
}  // namespace e2e
