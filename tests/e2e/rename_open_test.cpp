// Road: a user places two phones of the group "直播" from the device list, opens one in its control
// window while the other streams on its tile, ticks both and renames them together ("重命名" of
// the cloud-phone functions). With nothing opened again, the window's title shows its phone's
// new name, and the screenshots (the window's button, then "截图" of the ticked phones) are named
// after the new names; neither phone connects again, and the service holds the same names.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "e2e_ui.h"
#include "e2e_world.h"
#include "road_steps.h"
#include "utils/open_folder.h"

namespace e2e {
namespace {

const QString kWindowPhone = "直播01";
const QString kTilePhone = "直播03";
const QString kPrefix = "改名";
// The service names the renamed phones with the prefix and 1, 2, … in the order of the ticks.
const QStringList kNewNames = {"改名1", "改名2"};

class RenameOpenRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::useDesktopScreen(); }
  static void TearDownTestSuite() {
    SetFolderOpener({});
    World::stop();
  }
};

// Whole PNG files of the screenshot folder named after the phone.
QStringList screenshotsOf(const QDir& folder, const QString& name) {
  QStringList whole;
  for (const QString& file : folder.entryList({name + QStringLiteral("@*.png")}, QDir::Files)) {
    if (!QImage(folder.filePath(file)).isNull()) whole << file;
  }
  return whole;
}

// The pods whose connection ended after the journal's first `since` entries.
QStringList closedSince(const World& world, std::size_t since) {
  QStringList pods;
  const std::vector<Json> entries = world.journal();
  for (std::size_t i = since; i < entries.size(); ++i) {
    if (entries[i].value("closed", false)) {
      pods << QString::fromStdString(entries[i].value("pod", std::string()));
    }
  }
  return pods;
}

// The application's calls that open a phone or (re)start previews after the first `since`.
QStringList reopeningsSince(const World& world, std::size_t since) {
  QStringList calls;
  const std::vector<ManagerMessage>& messages = world.managerMessages();
  for (std::size_t i = since; i < messages.size(); ++i) {
    const std::string& method = messages[i].method;
    if (messages[i].fromApp &&
        (method == "StartControl" || method == "StartPreview" || method == "EndPreview")) {
      calls << QString::fromStdString(method);
    }
  }
  return calls;
}

TEST_F(RenameOpenRoad, TheOpenWindowAndBothScreenshotsCarryTheNewNamesWithoutReopening) {
  // Fake: the desktop's file manager, which the screenshots show their folder in. There is no
  // desktop session here, and the real one would open a window on the developer's screen.
  SetFolderOpener([](const std::string&) { return true; });

  World& world = World::get();
  ASSERT_TRUE(ui::logInAndPlacePhones(kDemoAccount, "直播", {kWindowPhone, kTilePhone}));
  ASSERT_TRUE(world.waitForStreaming({kWindowPhone, kTilePhone}));
  ASSERT_TRUE(ui::waitFor([] { return ui::tiles().size() == 2; })) << ui::tiles().size();
  const std::optional<std::string> windowId = world.deviceIdOf(kWindowPhone);
  const std::optional<std::string> tileId = world.deviceIdOf(kTilePhone);
  ASSERT_TRUE(windowId && tileId);

  // A click on the tile opens the phone's control window.
  QWidget* tile = nullptr;
  ASSERT_TRUE(
      ui::waitFor([&] { return (tile = ui::tileShowing(*world.textureOf(kWindowPhone))); }));
  ui::click(tile);
  CDialogLumoForm* window = nullptr;
  ASSERT_TRUE(ui::waitFor([&] {
    window = world.controlWindowOf(kWindowPhone);
    return window != nullptr && window->isVisible();
  }));
  ASSERT_EQ(window->windowTitle(), kWindowPhone);

  // Both ticked and renamed at once.
  ASSERT_TRUE(ui::selectAllPlaced()) << "selected: " << ui::selectedCount();
  const std::size_t messagesBefore = world.managerMessages().size();
  const std::size_t journalBefore = world.journal().size();
  ASSERT_TRUE(ui::chooseMenuEntry(QStringLiteral("重命名")));
  QWidget* dialog = ui::waitForShown("QWidget", "deviceBatchRenameConfirmationDialog");
  ASSERT_NE(dialog, nullptr);
  QWidget* prefix = ui::shownNamed("prefix", dialog);
  ASSERT_NE(prefix, nullptr);
  ui::typeInto(prefix, kPrefix);
  QWidget* confirm = ui::shownNamed("confirm", dialog);
  ASSERT_NE(confirm, nullptr);
  ui::click(confirm);

  // The open window takes its new name; the tile's phone has the other one.
  ASSERT_TRUE(ui::waitFor([&] { return kNewNames.contains(window->windowTitle()); }))
      << "the window is still titled " << window->windowTitle().toStdString();
  const QString windowName = window->windowTitle();
  const QString tileName = kNewNames.at(1 - kNewNames.indexOf(windowName));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(ui::controlWindows().size(), 1);

  // The window's screenshot button, then "截图" of the ticked phones.
  const QDir folder(world.appFolder() + QStringLiteral("/screenshot"));
  ui::click(window->button(CDialogLumoForm::kScreenshotButton));
  ASSERT_TRUE(ui::waitFor([&] { return screenshotsOf(folder, windowName).size() == 1; }))
      << folder.entryList(QDir::Files).join(',').toStdString();
  ASSERT_TRUE(ui::chooseMenuEntry(QStringLiteral("截图")));
  ASSERT_TRUE(ui::waitFor([&] {
    return screenshotsOf(folder, tileName).size() == 1 &&
           screenshotsOf(folder, windowName).size() == 2;
  })) << folder.entryList(QDir::Files).join(',').toStdString();
  // The runner answers the screenshots' call once the last phone is marked, before its file is
  // written; the road ends after the application has taken the answer, so that the step waiting
  // for it does not outlive the window.
  ASSERT_TRUE(world.waitForManagerMessage([](const ManagerMessage& message) {
    return message.fromApp && message.method == "BatchScreenshot";
  })) << "the screenshots' call was never answered";
  for (const QString& old : {kWindowPhone, kTilePhone}) {
    EXPECT_TRUE(folder.entryList({old + QStringLiteral("@*")}, QDir::Files).isEmpty())
        << old.toStdString();
  }

  // Nothing was opened or connected again for the new names.
  EXPECT_EQ(reopeningsSince(world, messagesBefore), QStringList());
  EXPECT_EQ(closedSince(world, journalBefore), QStringList());
  EXPECT_EQ(world.controlWindowOf(kWindowPhone), window);

  // The service's next list call agrees on which phone has which name.
  road_steps::ServiceClient service(world.servicePort(), kDemoAccount.mobile,
                                    kDemoAccount.password);
  ASSERT_TRUE(service.loggedIn());
  const Json phones = service.phones();
  EXPECT_EQ(road_steps::phoneById(phones, *windowId)["name"], windowName.toStdString());
  EXPECT_EQ(road_steps::phoneById(phones, *tileId)["name"], tileName.toStdString());
}

}  // namespace
}  // namespace e2e
