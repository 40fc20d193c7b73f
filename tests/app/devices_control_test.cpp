// The device page and its control panel over the real device states: tile sizes by zoom and
// orientation, the layout by width status, the login check, select all, the first-N drop-down,
// the sync switch, the menus' actions with their gates, toasts and requests, and the banner.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "commons/global.h"
#include "commons/methods.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/varno_dropdown_button.h"
#include "commons/widgets/varno_switch.h"
#include "device_screen_fixture.h"
#include "png_bytes.h"
#include "provider/device_purchase_pages.h"
#include "provider/global_data.h"
#include "provider/home_page.h"
#include "provider/promotion_banners.h"
#include "screen/device/device_screen.h"
#include "screen/device/device_tile_grid.h"
#include "screen/device/devices_control.h"
#include "screen/device/devices_control_parts.h"
#include "screen/device/menu_item.h"
#include "screen/device/operation/device_batch_app_control_confirmation_dialog.h"
#include "screen/device/operation/device_operation_dialogs.h"
#include "screen/device/promotion_banner_view.h"

namespace device_screen_test {
namespace {

using nlohmann::ordered_json;

// Differs from `phone` in the two authorisation fields. The cases below expect such a phone to
// bring up the hint before an action and to be left out of the root request.
Device viewOnly(const QString& id) {
  Device device = phone(id);
  device.authType = 2;
  device.isAuthorizedOperate = 0;
  return device;
}

class ControlPanel : public DeviceScreens {
 protected:
  // The page is sized and shown first, and its posted events are then handled, so the child
  // widgets exist when a test asks for them. The caller owns the page; held in a local of the test
  // body, it is gone before TearDown takes the overlays and the service away.
  std::unique_ptr<DeviceScreen> page() {
    auto screen = std::make_unique<DeviceScreen>(providers.container);
    screen->resize(1400, 800);
    screen->show();
    test_support::postedEventsHandled();  // its first build
    return screen;
  }
  // Ticks the phones as a user's choice would, then takes the runner calls this caused, so a later
  // `runnerCalls` begins with the test's own action.
  void select(const std::vector<Device>& devices) {
    test_support::runTask(manager().selectDevices(devices, true));
    runnerCalls();
  }
  // Lets the width animation run (the clock and the event loop) until the column is `width`
  // wide; a loaded machine may need more than the animation's own time.
  bool widthSettles(QWidget* column, int width) {
    return bridge_test::eventually([&] {
      run(50);
      return column->width() == width;
    });
  }
  // Runs the panel's dispatcher to its end.
  void dispatch(DevicesControl* panel, const QString& name, int type = -1) {
    // Comes back when the whole action has ended, so it suits actions that need no answer on the
    // way. Where the hint must be answered first, a test starts `_inkWellSubMenu` itself, answers,
    // and then runs the task to its end.
    test_support::runTask(panel->_inkWellSubMenu(name, type));
  }
};

TEST_F(ControlPanel, TileSizeFollowsTheStoredZoomAndOrientation) {
  struct Case {
    const char* level;
    bool landscape;
    QSizeF size;
  } cases[] = {{"40%", false, {89.6, 186}},
               {"40%", true, {160, 115.6}},
               {"150%", false, {336, 626}},
               {"33%", false, {224, 426}}};
  for (const Case& c : cases) {
    Global::setPersistentData("zoomLevel", QString(c.level));
    Global::setPersistentData("landscapeMode", c.landscape);
    // The values are stored before the panel is built, and each case builds a new one, so the size
    // has to come from the store.
    DevicesControl panel(providers.container);
    EXPECT_NEAR(panel.tileSize().width(), c.size.width(), 1e-9) << c.level << c.landscape;
    EXPECT_NEAR(panel.tileSize().height(), c.size.height(), 1e-9) << c.level << c.landscape;
    EXPECT_EQ(panel.isLandscape(), c.landscape);
    // The drop-down shows the stored level, also one outside its table.
    auto* zoom = panel.findChild<QComboBox*>("ZoomBox");
    ASSERT_NE(zoom, nullptr);
    // A level the drop-down does not list leaves its index at -1, and the level is then shown as
    // placeholder text.
    EXPECT_EQ(zoom->currentIndex() < 0 ? zoom->placeholderText() : zoom->currentText(),
              QString(c.level));
  }
  // The panel tells the runner its orientation when it starts.
  EXPECT_TRUE(runnerSent("SetLandscapeMode"));
  // The space at the end comes from `runnerCalls`, which puts one between the method and its ids
  // even when there are none.
  EXPECT_TRUE(runnerCalls().contains("SetLandscapeMode "));
}

TEST_F(ControlPanel, WidthStatusShapesTheToolbarArrowsAndTheLeftList) {
  auto screen = page();
  DevicesControl* panel = screen->control();
  UserDataNotifier& user = providers.container.read<UserDataNotifier>();
  ASSERT_NE(screen->leftList(), nullptr);
  EXPECT_EQ(panel->clearButton()->text(), "清空列表");
  EXPECT_TRUE(panel->rightArrow()->isVisible());
  EXPECT_TRUE(panel->leftArrow()->isVisible());
  ASSERT_EQ(panel->menuBars().size(), 4);
  EXPECT_EQ(panel->menuBars()[1]->width(), 92);
  EXPECT_EQ(panel->menuBars()[0]->items()[0]->title(), "文件传输");

  // The arrows act without a logged-in user.
  QTest::mouseClick(panel->rightArrow(), Qt::LeftButton);
  // The click takes the status up to 1, the widest list. There is no further step that way, so the
  // right arrow hides, and the toolbar gives up its texts for the room the list takes.
  EXPECT_EQ(user.state().deviceListWidthStatus, 1);
  EXPECT_TRUE(widthSettles(screen->leftColumn(), 520));
  EXPECT_EQ(panel->clearButton()->text(), "");
  EXPECT_FALSE(panel->zoomLabel()->isVisible());
  EXPECT_FALSE(panel->rightArrow()->isVisible());
  EXPECT_TRUE(panel->leftArrow()->isVisible());
  for (OrrinMenuBar* bar : panel->menuBars()) {
    // The narrow bars lose the title of their first item but keep its children, so its menu can
    // still be reached.
    EXPECT_EQ(bar->width(), 30);
    EXPECT_EQ(bar->items()[0]->title(), "");
    EXPECT_TRUE(bar->items()[0]->hasChildren());
  }

  // Each call goes one step down: from 1 to 0, then to -1, where the list is closed and the left
  // arrow is the one that hides.
  user.expandDeviceList(false);
  user.expandDeviceList(false);
  EXPECT_EQ(user.state().deviceListWidthStatus, -1);
  EXPECT_TRUE(widthSettles(screen->leftColumn(), 0));
  // At width 0 the list itself is gone and not just squeezed, so a pointer taken from `leftList`
  // earlier must not be used any more.
  EXPECT_EQ(screen->leftList(), nullptr);
  EXPECT_TRUE(panel->rightArrow()->isVisible());
  EXPECT_FALSE(panel->leftArrow()->isVisible());
  EXPECT_TRUE(logins.isEmpty());
}

TEST_F(ControlPanel, FirstNDropdownShowsItsArrowBesideTheHintNotOverIt) {
  auto screen = page();
  QToolButton* dropdown = screen->control()->firstNButton();
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->text(), "多选");
  QMenu* menu = dropdown->menu();
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* action : menu->actions()) entries << action->text();
  EXPECT_EQ(entries, QStringList({"20", "50", "100", "自定义"}));
  EXPECT_GE(dropdown->height(), 48) << "the hint's slot";

  // What the hint alone and the arrow alone draw, at the size the toolbar gives the drop-down:
  // each drawing less the empty drop-down's.
  dropdown->setFixedSize(dropdown->size());
  // Gives the smallest rectangle around the pixels that differ from the empty drawing. Uniting a
  // null QRect with another yields the other, so the first differing pixel starts it. No
  // difference leaves it empty, which the asserts below catch. Both drawings must have one size,
  // hence the fixed size above.
  const auto inkOf = [](const QImage& drawing, const QImage& empty) {
    QRect ink;
    for (int y = 0; y < drawing.height(); ++y) {
      for (int x = 0; x < drawing.width(); ++x) {
        if (drawing.pixel(x, y) != empty.pixel(x, y)) ink |= QRect(x, y, 1, 1);
      }
    }
    return ink;
  };
  // Each drawing changes one thing: without the menu the hint stands alone, without the text as
  // well nothing is left, and with the menu back the arrow stands alone. A QToolButton does not
  // own its menu, so the pointer stays good while it is detached.
  dropdown->setMenu(nullptr);
  const QImage hintAlone = dropdown->grab().toImage();
  dropdown->setText(QString());
  const QImage empty = dropdown->grab().toImage();
  dropdown->setMenu(menu);
  const QImage arrowAlone = dropdown->grab().toImage();
  dropdown->setText("多选");
  const QRect hint = inkOf(hintAlone, empty);
  const QRect arrow = inkOf(arrowAlone, empty);
  ASSERT_FALSE(hint.isEmpty()) << "no hint drawn";
  ASSERT_FALSE(arrow.isEmpty()) << "no arrow drawn";
  // Not crossing is not enough, since an arrow in a corner below the hint would pass, so the gap
  // and the line are checked too. QRect's right() is the last column inside: a hint ending at
  // column 40 and an arrow starting at 43 just pass, with two clear columns between them.
  EXPECT_FALSE(hint.intersects(arrow))
      << "the arrow (" << arrow.x() << "," << arrow.y() << " " << arrow.width() << "x"
      << arrow.height() << ") is drawn over the hint (" << hint.x() << "," << hint.y() << " "
      << hint.width() << "x" << hint.height() << ")";
  // Beside the hint, with room between them, and on its line rather than in a corner below it.
  EXPECT_GE(arrow.left() - hint.right(), 3) << "the arrow touches the hint";
  const int arrowMiddle = arrow.center().y();
  EXPECT_TRUE(arrowMiddle >= hint.top() && arrowMiddle <= hint.bottom())
      << "the arrow is not on the hint's line";
}

TEST_F(ControlPanel, WithoutALoginTheToolbarOpensTheLoginDialogAndChangesNothing) {
  store({phone("1")});
  placeQuietly({phone("1")});
  auto screen = page();
  DevicesControl* panel = screen->control();
  // Takes what the page sent while starting, such as its orientation, so the empty list expected
  // at the end speaks of the toolbar's handlers alone.
  runnerCalls();
  // Stored after the page was built and different from the 100% chosen below, so a choice that got
  // past the login check would show in the store.
  Global::setPersistentData("zoomLevel", QString("40%"));
  recordDialogs({"devicesClearConfirmationDialog", "deviceNumberInputDialog"});

  panel->onClear();
  panel->onSelectAll();
  panel->onInvert();
  panel->onFirstN("20");
  panel->onFirstN("自定义");
  panel->onSyncChanged(true);
  panel->onZoomChosen("100%");
  // Seven handlers are called and each must ask for the login once. The wait accepts more than
  // seven so that it ends, and the exact count after it then fails on a surplus.
  ASSERT_TRUE(bridge_test::eventually([&] { return logins.size() >= 7; }));
  EXPECT_EQ(logins.size(), 7);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(manager().state().selectedDeviceIds.isEmpty());
  EXPECT_EQ(Global::getPersistentData("zoomLevel").get<QString>()->toStdString(), "40%");
  EXPECT_TRUE(runnerCalls().isEmpty());
  EXPECT_FALSE(panel->banner()->isVisible());
}

TEST_F(ControlPanel, SelectAllFollowsThePanelAndTheSelection) {
  logIn();
  store({phone("1"), phone("2"), phone("3")});
  auto screen = page();
  DevicesControl* panel = screen->control();

  // An empty panel beside a selection: mixed, and a click changes nothing.
  select({phone("9")});
  // Phone 9 is neither stored nor placed, so the panel stays empty while the selection holds one
  // phone. The footer counts the selection, and its change shows that the panel has caught up
  // before its state is read.
  ASSERT_TRUE(bridge_test::eventually([&] { return panel->footer()->text().contains("> 1 <"); }));
  EXPECT_EQ(panel->selectAllState(), Qt::PartiallyChecked);
  EXPECT_TRUE(panel->emptyGuidance()->isVisible());
  panel->onSelectAll();
  // A change of the ticks made after the click takes the same steps (the database, then the
  // runner): once it is done, any the click began is done too, and only this one reached the
  // runner.
  test_support::runTask(manager().selectDevices({phone("9")}, true));
  const QStringList calls = runnerCalls();
  ASSERT_EQ(calls.size(), 1) << calls.join('|').toStdString();
  EXPECT_TRUE(calls[0].startsWith("UpdateSyncInfo")) << calls[0].toStdString();
  EXPECT_EQ(manager().state().selectedDeviceIds.toList(), QStringList({"9"}));

  // The stray phone is unticked first; left in the selection, it would upset the empty and full
  // states checked below.
  test_support::runTask(manager().selectDevices({phone("9")}, false));
  placeQuietly({phone("1"), phone("2"), phone("3")});
  select({phone("2")});
  EXPECT_TRUE(
      bridge_test::eventually([&] { return panel->selectAllState() == Qt::PartiallyChecked; }));
  EXPECT_TRUE(bridge_test::eventually([&] { return panel->grid()->isVisible(); }));
  // With one of three ticked, a click clears the selection instead of filling it. From unticked
  // the next click fills it, so going from mixed to full takes two clicks.
  panel->onSelectAll();  // mixed: everything leaves the selection
  EXPECT_TRUE(
      bridge_test::eventually([&] { return manager().state().selectedDeviceIds.isEmpty(); }));
  EXPECT_TRUE(bridge_test::eventually([&] { return panel->selectAllState() == Qt::Unchecked; }));
  panel->onSelectAll();  // empty: every panel phone is ticked
  EXPECT_TRUE(
      bridge_test::eventually([&] { return manager().state().selectedDeviceIds.size() == 3; }));
  EXPECT_TRUE(bridge_test::eventually([&] { return panel->selectAllState() == Qt::Checked; }));
  EXPECT_TRUE(bridge_test::eventually([&] { return panel->footer()->text().contains("> 3 <"); }))
      << panel->footer()->text().toStdString();
  EXPECT_EQ(panel->grid()->tiles().size(), 3);
}

TEST_F(ControlPanel, SyncNeedsASelectionAndTheHintOfViewOnlyPhones) {
  logIn();
  store({phone("1"), viewOnly("2")});
  placeQuietly({phone("1"), viewOnly("2")});
  recordDialogs({"deviceBatchHintConfirmationDialog"});
  auto screen = page();
  DevicesControl* panel = screen->control();

  // With nothing ticked the switch stops at the toast. Both the stored state and the switch on
  // screen must stay off, as a switch left on would show a sync that is not running.
  panel->onSyncChanged(true);
  EXPECT_EQ(shown(), QStringList({"toast ✗ 请在控制区选择您需要操作的设备"}));
  EXPECT_FALSE(manager().state().isSyncOperation);
  EXPECT_FALSE(panel->syncSwitch()->value());

  // A view-only phone in the selection asks first; closing the hint keeps sync off.
  select({phone("1"), viewOnly("2")});
  panel->onSyncChanged(true);
  ASSERT_TRUE(bridge_test::eventually([&] { return !openDialogs().isEmpty(); }));
  EXPECT_EQ(opened, QStringList({"deviceBatchHintConfirmationDialog -"}));
  answer("deviceBatchHintConfirmationDialog", false);
  EXPECT_TRUE(runnerCalls().isEmpty());  // switching on would first tell the runner
  EXPECT_FALSE(manager().state().isSyncOperation);

  // The refusal above is not remembered: the same click asks again, and this time the answer lets
  // sync start.
  panel->onSyncChanged(true);
  ASSERT_TRUE(bridge_test::eventually([&] { return !openDialogs().isEmpty(); }));
  answer("deviceBatchHintConfirmationDialog", true);
  ASSERT_TRUE(bridge_test::eventually([&] { return manager().state().isSyncOperation; }));
  EXPECT_TRUE(bridge_test::eventually([&] { return panel->syncSwitch()->value(); }));
  EXPECT_TRUE(runnerSent("SetSyncMode"));
  EXPECT_TRUE(runnerCalls().contains("SetSyncMode "));

  // Off needs no selection and no hint.
  test_support::runTask(manager().selectDevices({phone("1"), viewOnly("2")}, false));
  // Both phones were unticked just before, so this also covers switching off with an empty
  // selection, which stops switching on.
  panel->onSyncChanged(false);
  ASSERT_TRUE(bridge_test::eventually([&] { return !manager().state().isSyncOperation; }));
  // The two entries are the hints of the two attempts to switch on; switching off added none.
  EXPECT_EQ(opened.size(), 2);
}

TEST_F(ControlPanel, DispatcherGatesOnTheSelectionAndAsksTheHintOncePerAction) {
  logIn();
  store({viewOnly("1"), viewOnly("2")});
  placeQuietly({viewOnly("1"), viewOnly("2")});
  recordDialogs({"deviceBatchHintConfirmationDialog", "deviceBatchRestartConfirmationDialog",
                 "deviceBatchAppControlConfirmationDialog", "cloudFileSelect"});
  auto screen = page();
  DevicesControl* panel = screen->control();

  // The selection is checked before the hint: with nothing ticked the action ends in a toast and
  // no dialog opens.
  dispatch(panel, "重启");
  EXPECT_EQ(shown(), QStringList({"toast ✗ 请在控制区选择您需要操作的设备"}));
  EXPECT_TRUE(opened.isEmpty());

  select({viewOnly("1"), viewOnly("2")});
  struct Step {
    const char* name;
    int type;
    QString opens;
  } steps[] = {{"一键root", 1, {}},
               {"自定义", -1, {}},
               {"重启", -1, "deviceBatchRestartConfirmationDialog -"},
               {"停止应用", -1, "deviceBatchAppControlConfirmationDialog 停止"}};
  for (const Step& step : steps) {
    // Emptied for each step, so a hint found below was asked by this action and not left from the
    // one before.
    opened.clear();
    // The action is started but not run to its end here, because it stands still until the hint is
    // answered.
    auto running = panel->_inkWellSubMenu(step.name, step.type);
    ASSERT_TRUE(bridge_test::eventually([&] { return !openDialogs().isEmpty(); })) << step.name;
    answer("deviceBatchHintConfirmationDialog", true);
    test_support::runTask(std::move(running));
    QStringList expected{"deviceBatchHintConfirmationDialog -"};
    if (!step.opens.isEmpty()) expected << step.opens;
    EXPECT_EQ(opened, expected) << step.name;
    // Closes the dialog this action opened. If it stayed open, the next round's wait for any open
    // dialog would end before the new hint is there.
    for (const QString& tag : openDialogs()) answer(tag, {});
  }
  EXPECT_EQ(shown(),
            QStringList({"toast ✗ 请在控制区选择您需要操作的设备",  // all shown so far
                         "toast ✗ 请选择需允许操作的云机", "toast ✗ 请选择需允许操作的云机"}));
  EXPECT_TRUE(service.requests().empty());

  // Once "不再提示" was stored no action asks again.
  providers.container.read<GlobalDataNotifier>().setPersistentData("haveNoAccessDevice", true);
  opened.clear();
  // No hint has to be answered now, so the action can run straight to its end.
  dispatch(panel, "卸载应用");
  EXPECT_EQ(opened, QStringList({"cloudFileSelect -"}));
}

// The app-control dialog changes the panel's own current operation, and a click outside it
// closes it.
TEST_F(ControlPanel, AppControlSharesThePanelsOperationAndClosesOnAClickOutside) {
  logIn();
  store({phone("1")});
  placeQuietly({phone("1")});
  auto screen = page();
  DevicesControl* panel = screen->control();
  select({phone("1")});
  registerDeviceOperationDialogs(providers.container);  // the real dialog
  const QString tag = "deviceBatchAppControlConfirmationDialog";
  auto running = panel->_inkWellSubMenu("重启应用", -1);
  ASSERT_TRUE(bridge_test::eventually([&] { return openDialogs().contains(tag); }));
  // The action ends while its dialog is still open, so the dialog can be examined and changed
  // after this line.
  test_support::runTask(std::move(running));
  auto* dialog = qobject_cast<DeviceBatchAppControlConfirmationDialog*>(
      OverlayHost::instance().dialogContents().last());
  ASSERT_NE(dialog, nullptr);
  // The menu entry "重启应用" has already chosen "重启" in the dialog, and the panel's current operation
  // says the same. The change to "停止" must then reach that operation without any confirming.
  EXPECT_EQ(dialog->operations()->currentText(), "重启");
  EXPECT_EQ(devices_control::appControlCommand(), "重启");
  dialog->operations()->setCurrentText("停止");
  EXPECT_EQ(devices_control::appControlCommand(), "停止");

  // The dialog's parent is the layer around it that takes clicks beside the content. The point (2,
  // 2) lies in the layer's corner, clear of the dialog.
  QWidget* layer = dialog->parentWidget();
  ASSERT_NE(layer, nullptr);
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(openDialogs().contains(tag));
}

TEST_F(ControlPanel, RootSwitchSendsTheOperablePhonesAndReportsTheOutcome) {
  logIn();
  store({phone("1"), viewOnly("2"), phone("3")});
  placeQuietly({phone("1"), viewOnly("2"), phone("3")});
  // With the hint switched off beforehand, `dispatch` can finish although a view-only phone is
  // ticked.
  providers.container.read<GlobalDataNotifier>().setPersistentData("haveNoAccessDevice", true);
  auto screen = page();
  DevicesControl* panel = screen->control();
  // Ticked as 3, 2, 1, while the request carries "1","3": phone 2 is left out as view-only, and
  // the order of ticking is not the one sent.
  select({phone("3"), viewOnly("2"), phone("1")});

  service.reply("POST", "/api/phone/rootBatchBody", Reply::envelope(200, nullptr, "ok"));
  dispatch(panel, "一键root", 0);
  ASSERT_EQ(service.requests().size(), 1u);
  // An ordered_json keeps the fields as they arrived, so the comparison also fixes their order.
  // Type 0 sends root as false, and type 1 below sends it as true.
  EXPECT_EQ(ordered_json::parse(service.requests()[0].body).dump(),
            R"({"productIds":["1","3"],"root":false})");
  // Emptied so that index 0 below is the second request and not the first again.
  service.clearRequests();
  service.reply("POST", "/api/phone/rootBatchBody", Reply::envelope(500, nullptr, "设备离线"));
  dispatch(panel, "一键root", 1);
  EXPECT_EQ(ordered_json::parse(service.requests()[0].body)["root"], true);
  // Success has a text of its own for the direction chosen, here switching root off, while a
  // failure shows the message the server sent.
  EXPECT_EQ(shown(), QStringList({"toast ✓ 关闭root权限成功", "toast ✗ 设备离线"}));
}

TEST_F(ControlPanel, CopyIdsCountsTheSelectionAndCopiesTheCodesItFinds) {
  logIn();
  store({phone("1"), phone("2"), phone("3")});
  // Phone 3 is stored but not placed. It can be ticked, yet its code is not found when the ids are
  // copied.
  placeQuietly({phone("1"), phone("2")});
  auto screen = page();
  DevicesControl* panel = screen->control();
  // Nothing is ticked yet, so this call gives the first of the two messages checked at the end.
  panel->copyIds();
  select({phone("2"), phone("3"), phone("1")});
  // The clipboard is shared by the whole process; cleared, it cannot pass the check with a text
  // from before.
  QGuiApplication::clipboard()->clear();
  panel->copyIds();
  // The codes stand in the order of ticking, 2, 3, 1, less phone 3. The notice counts the ticked
  // phones, so it says 3 although two codes were copied.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "code2 code1");
  EXPECT_EQ(shown(), QStringList({"toast ✗ 请在控制区选择您需要操作的设备",
                                  "notice success 已复制3台云手机ID"}));
}

TEST_F(ControlPanel, MoveToGroupAndRefreshActOnTheSelection) {
  logIn();
  store({phone("1"), phone("2")});
  placeQuietly({phone("1"), phone("2")});
  auto screen = page();
  DevicesControl* panel = screen->control();
  // The move menu lists the groups, which the panel learns some time after it is built, so its
  // entries are read after the first summary has arrived.
  ASSERT_TRUE(bridge_test::eventually([&] { return panel->groupSummaries().size() == 1; }));
  ASSERT_EQ(panel->menuBars().size(), 4);
  const auto& moveItems = panel->menuBars()[1]->items()[0]->children()[2]->children();
  ASSERT_EQ(moveItems.size(), 1);
  EXPECT_EQ(moveItems[0]->title(), "默认分组");

  // Without a selection the move ends in a toast and sends nothing, even though the group exists.
  test_support::runTask(panel->moveToGroup("1"));
  EXPECT_TRUE(service.requests().empty());

  select({phone("2")});
  dialogs.calls.clear();
  service.reply("POST", "/api/mobileGroup/move", Reply::envelope(500, nullptr, " 分组不存在 "));
  // The server refuses the move, so the case covers the way back from a failure. The blanks around
  // its message are trimmed before it is joined to the toast's own text.
  test_support::runTask(panel->moveToGroup("7"));
  ASSERT_EQ(service.requests().size(), 1u);
  // The ids and the group travel in the request's target and not in its body, so that is where
  // they are looked for.
  const QString target = QString::fromStdString(service.requests()[0].target);
  EXPECT_TRUE(target.contains("userProductIds")) << target.toStdString();
  EXPECT_TRUE(target.contains("userMobileGroupId=7")) << target.toStdString();
  EXPECT_EQ(shown(),
            QStringList({"toast ✗ 请选择需要移动的云机", "toast ✗ 移动云机失败：分组不存在"}));
  // A failed move must also take its loading box away, or the box would go on covering the window.
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);

  // The forced refresh asks fresh connection data for the selected panel phones only.
  service.clearRequests();
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  panel->forcedRefresh();
  ASSERT_TRUE(bridge_test::eventually([&] { return !service.requests().empty(); }));
  // Phone 1 is in the panel as well but not ticked, so its connection data is not asked for again.
  EXPECT_EQ(ordered_json::parse(service.requests()[0].body)["upIds"], Json::array({"2"}));
}

TEST_F(ControlPanel, ManagementMenusSetTheTreeModeAndOpenTheirWindowsAtThePage) {
  logIn();
  recordDialogs({"deviceAuth", "deviceTransfer", "deviceRestart"});
  auto screen = page();
  DevicesControl* panel = screen->control();
  // The task stays suspended while the window is open. The tree's mode is checked in that time,
  // since the window needs it from the start, and the answer then lets the task end. The number is
  // the page to open and comes back in `opened`, as in "deviceAuth 2".
  auto authorising = panel->_showAuthorizationDialog(2);
  ASSERT_TRUE(bridge_test::eventually([&] { return openDialogs().contains("deviceAuth"); }));
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::authorize);
  answer("deviceAuth", false);
  test_support::runTask(std::move(authorising));
  auto transferring = panel->_showDeviceTransfer(1);
  ASSERT_TRUE(bridge_test::eventually([&] { return openDialogs().contains("deviceTransfer"); }));
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::transfer);
  answer("deviceTransfer", false);
  test_support::runTask(std::move(transferring));
  // The schedule list opens without a device sync.
  test_support::runTask(panel->_showRestartClockingDialog(1));
  EXPECT_EQ(tree().state().deviceTreeType, DeviceTreeType::schedule);
  EXPECT_EQ(opened, QStringList({"deviceAuth 2", "deviceTransfer 1", "deviceRestart 1"}));
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace device_screen_test

namespace device_screen_test {
namespace {

class RecordingPurchasePages : public DevicePurchasePages {
 public:
  explicit RecordingPurchasePages(QStringList* calls) : _calls(calls) {}
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page, bool) override {
    // Records a page given as text; an empty page or one of another kind passes without a trace.
    // The list belongs to the test body, so no switch may come after that has ended.
    if (page && std::holds_alternative<QString>(*page)) *_calls << std::get<QString>(*page);
    co_return;
  }

 private:
  QStringList* _calls;
};

using Banner = ControlPanel;

// The promotion task with its banners set by the test instead of fetched.
class BannerTasks : public ScheduledTaskNotifier {
 public:
  using ScheduledTaskNotifier::ScheduledTaskNotifier;
  // Sets the banners through the notifier's own state, so the panel rebuilds as after a fetch. The
  // casts to this class in the tests hold because the container was first told to build it.
  void setBanners(std::vector<ActivityInfo> banners) {
    setState(state().copyWith(std::move(banners)));
  }
};

TEST_F(Banner, ShownOnlyToALoggedInUserAndItsRoutesLeadToPurchaseRenewalOrTheBrowser) {
  QStringList purchasePages;
  // Both overrides are set before the page is built, so the panel finds the test's objects and not
  // the usual ones.
  providers.container.overrideWith<ScheduledTaskNotifier>(
      [](ProviderContainer& c) { return std::make_unique<BannerTasks>(c); });
  providers.container.overrideWith<DevicePurchasePages>([&purchasePages](ProviderContainer&) {
    return std::make_unique<RecordingPurchasePages>(&purchasePages);
  });
  // Hides the fixture's list of the same name: here it holds the addresses handed to the browser,
  // not the dialogs.
  QStringList opened;
  // The opener is set for the whole process and refers to a local list, so the previous one is put
  // back before the test ends.
  const methods::UrlOpener previous = methods::setUrlOpener([&opened](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  auto screen = page();
  DevicesControl* panel = screen->control();
  static_cast<BannerTasks&>(providers.container.read<ScheduledTaskNotifier>())
      .setBanners({{.imageUrl = "https://img.example/a.png", .routeStr = "RenewalPage"},
                   {.imageUrl = "https://img.example/b.png", .routeStr = "x"}});
  test_support::postedEventsHandled();  // the panel's rebuild for the banners
  // The banners are already there, so the missing login alone keeps the strip hidden.
  EXPECT_FALSE(panel->banner()->isVisible());
  logIn();
  EXPECT_TRUE(bridge_test::eventually([&] { return panel->banner()->isVisible(); }));
  // The banner's picture covers the whole strip.
  const auto* picture = panel->banner()->findChild<NetworkImage*>();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), panel->banner()->rect());
  EXPECT_FALSE(picture->size().isEmpty());
  EXPECT_EQ(panel->banner()->currentIndex(), 0);
  // With two banners, two steps go from 0 to 1 and back round to 0.
  panel->banner()->advance();
  panel->banner()->advance();
  EXPECT_EQ(panel->banner()->currentIndex(), 0);

  HomePageNotifier& home = providers.container.read<HomePageNotifier>();
  test_support::runTask(device_banner::followRoute(&providers.container, "RenewalPage"));
  EXPECT_EQ(home.state().activePage, 1);
  test_support::runTask(device_banner::followRoute(&providers.container, "BuyCloudPhonePageV3"));
  test_support::runTask(device_banner::followRoute(&providers.container, ""));
  test_support::runTask(device_banner::followRoute(&providers.container, "http://a b"));
  test_support::runTask(device_banner::followRoute(&providers.container, "https://web.example/p"));
  EXPECT_EQ(purchasePages, QStringList({"renew", "purchase"}));
  EXPECT_EQ(opened, QStringList({"https://web.example/p"}));
  methods::setUrlOpener(previous);
  home.dispose();
}

// Vertical stripes, three pixels black and three white: sharp where the picture is painted at
// the size it was decoded for (or two thirds of it), a grey blur where a small decoding is
// enlarged.
QByteArray stripesPng(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int x = 0; x < size.width(); ++x) {
    // Columns 0 to 2 are black, 3 to 5 white, and so on. At two thirds of the size each stripe is
    // still two whole pixels wide, so it can stay sharp.
    const QRgb colour = (x / 3) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    for (int y = 0; y < size.height(); ++y) picture.setPixel(x, y, colour);
  }
  return test_support::pngBytes(picture);
}

// The share of the pixels of `area` that are black or white rather than a grey between them.
double sharpShare(const QImage& painted, QRect area) {
  int sharp = 0;
  // QRect's bottom() and right() lie inside the rectangle, hence the comparison with <=. The area
  // must lie within the picture and hold at least one pixel, as the share is divided by its size.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const int grey = qGray(painted.pixel(x, y));
      if (grey < 24 || grey > 231) ++sharp;
    }
  }
  return double(sharp) / (double(area.width()) * area.height());
}

TEST_F(Banner, APictureThatArrivesBeforeTheStripIsLaidOutIsDecodedAndPaintedAtTheStripsSize) {
  providers.container.overrideWith<ScheduledTaskNotifier>(
      [](ProviderContainer& c) { return std::make_unique<BannerTasks>(c); });
  logIn();
  const struct {
    const char* name;
    // The wide picture has to be made smaller for the strip; the narrow one must be decoded at its
    // own 600 by 60, not blown up.
    QSize picture;
  } cases[] = {{"banner wider than the strip", {1200, 90}},
               {"banner narrower than the strip", {600, 60}}};
  int served = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a path of its own, so a picture kept from the case before cannot stand in for
    // this one.
    const std::string path = "/banners/" + std::to_string(served++) + ".png";
    service.reply("GET", path,
                  Reply{.body = stripesPng(c.picture).toStdString(),
                        .contentType = "image/png",
                        .headers = {}});
    const QString url = QString::fromStdString(service.baseUrl() + path);
    static_cast<BannerTasks&>(providers.container.read<ScheduledTaskNotifier>())
        .setBanners({{.imageUrl = url, .routeStr = ""}});

    // The page is built, and its banner's picture fetched, before the window shows it.
    auto screen = std::make_unique<DeviceScreen>(providers.container);
    test_support::postedEventsHandled();  // its first build
    PromotionBannerView* banner = screen->control()->banner();
    auto* picture = banner->findChild<NetworkImage*>();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->url(), url);
    // The fetch must be over before the window is shown. That is the order under test: the picture
    // is there while the strip has no final size yet.
    ASSERT_TRUE(bridge_test::eventually([&] { return !picture->loading(); }));

    screen->resize(1400, 800);
    screen->show();
    // The picture fitted into the strip as laid out (and as the page settles), never enlarged.
    QSize shown;
    QSize fitted;
    EXPECT_TRUE(bridge_test::eventually([&] {
      // The sizes are worked out anew in each round, because the strip may still change while the
      // page settles. They are in device pixels. For a strip 800 wide and high enough, 1200 by 90
      // becomes 800 by 60, while 600 by 60 stays as it is.
      run(50);
      shown = picture->size() * picture->devicePixelRatioF();
      fitted = c.picture.width() > shown.width() || c.picture.height() > shown.height()
                   ? c.picture.scaled(shown, Qt::KeepAspectRatio)
                   : c.picture;
      return picture->pictureSize() == fitted && !picture->loading();
    })) << "decoded at "
        << picture->pictureSize().width() << "x" << picture->pictureSize().height()
        << " for a strip of " << shown.width() << "x" << shown.height();
    // Wide enough to show the wide banner at two thirds of its size, where its stripes stay sharp.
    ASSERT_GE(shown.width(), 800);
    EXPECT_EQ(picture->geometry(), banner->rect());

    // Painted where it fits the strip, as sharp as it was served.
    const QImage painted = picture->grab().toImage();
    const QSize target = fitted.scaled(picture->size(), Qt::KeepAspectRatio);
    // The picture is painted in the middle of the strip, so half of the spare room lies on each
    // side. Two pixels are cut from every edge, 4 in each direction, to keep blended border pixels
    // out of the count.
    const QRect inner(QPoint((picture->width() - target.width()) / 2 + 2,
                             (picture->height() - target.height()) / 2 + 2),
                      target - QSize(4, 4));
    // A small decoding enlarged to the strip would turn the stripes into greys and bring the share
    // down; a tenth is left for pixels blended in scaling.
    EXPECT_GT(sharpShare(painted, inner), 0.9);
  }
}

}  // namespace
}  // namespace device_screen_test
