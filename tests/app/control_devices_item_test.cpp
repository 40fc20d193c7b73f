// The device tile over the real device states: what it shows for each connection state, zoom
// and time left, what a click does (throttled, reconnecting, asking consent or opening the
// control window) and its context menu.
#include <QMenu>

#include "commons/global.h"
#include "commons/native/native_textures.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_style.h"
#include "database/device_group.h"
#include "device_screen_fixture.h"
#include "engine/textures/texture_registrar.h"
#include "engine/textures/texture_view.h"
#include "screen/device/control_devices_item.h"

namespace device_screen_test {
namespace {

using Preview = ControlDevicesItem::PreviewKind;

class Tile : public DeviceScreens {
 protected:
  std::unique_ptr<ControlDevicesItem> tile(const Device& device) {
    auto made = std::make_unique<ControlDevicesItem>(providers.container, device);
    made->resize(224, 426);
    made->show();
    return made;
  }
  QStringList entries(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) {
      titles << (action->isSeparator() ? "-" : action->text());
    }
    return titles;
  }
};

TEST_F(Tile, PreviewFollowsTheConnectionEntryAndTheOpenControlWindow) {
  store({phone("1")});
  placeQuietly({phone("1")});
  auto item = tile(phone("1"));
  struct Case {
    Json entry;
    Preview preview;
    const char* label;
  } cases[] = {{Json{{"state", 0}}, Preview::refresh, "idle"},
               {Json{{"state", 1}}, Preview::progress, "starting"},
               {Json{{"state", 2}, {"textureId", -1}}, Preview::empty, "success -1"},
               {Json{{"state", 2}, {"textureId", 6}}, Preview::texture, "success 6"},
               {Json{{"state", -4}}, Preview::refresh, "failed"},
               {Json{{"state", 42}}, Preview::refresh, "unknown code"}};
  for (const Case& c : cases) {
    manager().modifyDeviceToken("1", c.entry);
    EXPECT_EQ(item->previewKind(), c.preview) << c.label;
  }
  EXPECT_EQ(item->textureId(), 6);
  manager().onControllerVisible("1", true);
  EXPECT_EQ(item->previewKind(), Preview::playing);
  EXPECT_EQ(item->connectionState(), CloudPhoneState::streaming);
}

TEST_F(Tile, ZoomAndTimeLeftDecideDotsAndTheRemainingBanner) {
  struct Case {
    const char* level;
    qint64 authType;
    const char* endTime;
    bool dots;
    bool banner;
  } cases[] = {
      {"100%", 0, "2025-01-06 00:00:00", false, true},   // own, 5 days
      {"100%", 2, "2025-01-06 00:00:00", false, false},  // lent in, 5 days
      {"100%", 2, "2025-01-03 00:00:00", false, true},   // lent in, 2 days
      {"100%", 0, "2025-01-09 00:00:00", false, false},  // own, 8 days
      {"60%", 0, "2025-01-06 00:00:00", false, true},
      {"50%", 0, "2025-01-02 00:00:00", true, false},
  };
  for (const Case& c : cases) {
    Global::setPersistentData("zoomLevel", QString(c.level));
    Device device = phone("1");
    device.authType = c.authType;
    device.isAuthorizedOperate = 1;
    device.endTime = c.endTime;
    auto item = tile(device);
    EXPECT_EQ(item->showsDots(), c.dots) << c.level << c.endTime;
    EXPECT_EQ(item->remainingBanner().has_value(), c.banner) << c.level << c.endTime;
  }
  Global::setPersistentData("zoomLevel", QString("100%"));
  Device device = phone("1");
  device.endTime = "2025-01-06 00:00:00";
  device.name = "";
  auto item = tile(device);
  EXPECT_EQ(item->remainingBanner().value_or(""), "剩余5天");
  EXPECT_EQ(item->displayName(), "unknown");
}

TEST_F(Tile, ClicksAreThrottledPerPhoneAndOpenOnlyConnectedPhones) {
  store({phone("1"), phone("2")});
  placeQuietly({phone("1"), phone("2")});
  auto first = tile(phone("1"));
  auto second = tile(phone("2"));
  manager().modifyDeviceToken("1", Json{{"podId", "p1"}, {"state", 2}, {"textureId", 3}});
  first->onTap();
  run(100);
  first->onTap();
  second->onTap();  // another phone is not blocked; it is not connected and reconnects
  ASSERT_TRUE(runnerSent("StartControl"));
  EXPECT_EQ(runnerCalls().filter("StartControl").size(), 1);
  ASSERT_TRUE(bridge_test::eventually([&] { return !service.requests().empty(); }));
  EXPECT_EQ(nlohmann::ordered_json::parse(service.requests()[0].body)["upIds"], Json::array({"2"}));
  run(300);
  first->onTap();
  ASSERT_TRUE(runnerSent("StartControl"));
  EXPECT_EQ(runnerCalls().filter("StartControl").size(), 1);

  // A starting phone ignores the click. Phone 2's own connection round from its first click
  // ends first (its loading box closes as it writes its entries), so that it cannot overwrite
  // the state set here.
  ASSERT_TRUE(bridge_test::eventually([&] { return dialogs.calls.contains("close"); }));
  manager().modifyDeviceToken("2", Json{{"state", 1}});
  run(400);
  service.clearRequests();
  runnerCalls();
  const QStringList dialogsBefore = dialogs.calls;
  second->onTap();
  // A connection round opens with its loading box, at once.
  EXPECT_EQ(dialogs.calls, dialogsBefore);
  EXPECT_TRUE(runnerCalls().isEmpty());
  EXPECT_TRUE(service.requests().empty()) << service.requests()[0].path;
}

TEST_F(Tile, LentPhonesAskConsentDecidedByTheFirstLentPhoneOfTheSyncGroup) {
  logIn();
  recordDialogs({"deviceOperationConfirmationDialog"});
  Device own = phone("1");
  Device lentOut = phone("2");
  lentOut.authType = 1;
  store({own, lentOut});
  placeQuietly({own, lentOut});
  for (const char* id : {"1", "2"}) {
    manager().modifyDeviceToken(id, Json{{"podId", std::string("p") + id}, {"state", 2}});
  }
  auto ownTile = tile(own);
  auto lentTile = tile(lentOut);

  ownTile->onTap();
  lentTile->onTap();
  ASSERT_TRUE(runnerSent("StartControl"));
  ASSERT_TRUE(bridge_test::eventually([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(runnerCalls().filter("StartControl").size(), 1);
  EXPECT_EQ(opened, QStringList({"deviceOperationConfirmationDialog consent 1 2"}));

  // In sync mode the own phone inherits the lent phone's type from the selection.
  test_support::runTask(manager().selectDevices({own, lentOut}, true));
  test_support::runTask(manager().setSyncMode(true));
  runnerCalls();
  run(400);
  opened.clear();
  ownTile->onTap();
  ASSERT_TRUE(bridge_test::eventually([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QStringList({"deviceOperationConfirmationDialog consent 1 1"}));
  EXPECT_TRUE(runnerCalls().filter("StartControl").isEmpty());

  // Once the account agreed, nothing asks again.
  Global::setPersistentData("authList", SettingValue::list({"13800000000"}));
  run(400);
  opened.clear();
  lentTile->onTap();
  ASSERT_TRUE(runnerSent("StartControl"));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(runnerCalls().filter("StartControl").size(), 1);
}

TEST_F(Tile, ContextMenuOffersLessForViewOnlyPhonesAndListsGroupsWithTheCurrentOneDisabled) {
  Device lentIn = phone("1");
  lentIn.authType = 2;
  lentIn.isAuthorizedOperate = 0;
  store({lentIn, phone("2")});
  AppDatabase& database = providers.container.read<AppDatabase>();
  DeviceGroup other;
  other.id = "5";
  other.name = "工作*备用";
  other.supplierCode = "lumoyun";
  other.isDefault = 1;
  other.sort = 1;
  test_support::runTask(database.batch({database.deviceGroups.insert(other)}));

  auto viewOnly = tile(lentIn);
  std::unique_ptr<QMenu> menu(viewOnly->buildContextMenu());
  EXPECT_EQ(entries(menu.get()),
            QStringList({"移除设备", "刷新连接", "复制ID", "重命名", "移动到分组"}));
  auto own = tile(phone("2"));
  menu.reset(own->buildContextMenu());
  EXPECT_EQ(entries(menu.get()),
            QStringList({"移除设备", "刷新连接", "重启云手机", "更改机型", "-", "恢复出厂", "-",
                         "更换云手机", "-", "查看剪贴板", "复制ID", "重命名", "移动到分组"}));
  QMenu* groups = menu->actions().last()->menu();
  ASSERT_NE(groups, nullptr);
  emit groups->aboutToShow();
  ASSERT_TRUE(bridge_test::eventually([&] { return groups->actions().size() == 2; }));
  EXPECT_EQ(entries(groups), QStringList({"默认分组(当前组)", "工作"}));
  EXPECT_FALSE(groups->actions()[0]->isEnabled());
  EXPECT_TRUE(groups->actions()[1]->isEnabled());

  // "更改机型" of a "zijieyun" phone asks the pod properties and opens the custom dialog.
  recordDialogs({"deviceBatchCustomConfirmationDialog"});
  service.reply("GET", "/api/userProduct/selectPodProperty",
                Reply::envelope(200, Json::array(), "ok"));
  Device zijie = phone("2");
  zijie.supplierCode = "zijieyun";
  own->setDevice(zijie);
  menu.reset(own->buildContextMenu());
  menu->actions()[3]->trigger();
  ASSERT_TRUE(bridge_test::eventually([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QStringList({"deviceBatchCustomConfirmationDialog brands p2"}));
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);

  // "查看剪贴板" opens the clipboard history, which a click outside closes.
  recordDialogs({"clipboardDialog"});
  opened.clear();
  own->setDevice(phone("2"));
  menu.reset(own->buildContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->text() == "查看剪贴板") action->trigger();
  }
  ASSERT_TRUE(bridge_test::eventually([&] { return openDialogs().contains("clipboardDialog"); }));
  EXPECT_EQ(opened, QStringList({"clipboardDialog 2"}));
  QWidget* layer = OverlayHost::instance().dialogContents().last()->parentWidget();
  ASSERT_NE(layer, nullptr);
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(openDialogs().contains("clipboardDialog"));
  menu.reset();  // a child of the tile, which goes first
}

// A texture whose every frame is one solid colour.
struct SolidTexture {
  explicit SolidTexture(QColor colour) {
    pixels.resize(std::size_t(kSide) * kSide * 4);
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
      pixels[at] = std::uint8_t(colour.red());
      pixels[at + 1] = std::uint8_t(colour.green());
      pixels[at + 2] = std::uint8_t(colour.blue());
      pixels[at + 3] = 255;
    }
    frame = {pixels.data(), kSide, kSide, nullptr, nullptr};
  }
  static constexpr std::size_t kSide = 64;
  std::vector<std::uint8_t> pixels;
  engine::PixelBuffer frame;
  engine::PixelBufferTexture texture{
      [this](std::size_t, std::size_t) -> const engine::PixelBuffer* { return &frame; }};
};

TEST_F(Tile, TopBarAndBannerAreDrawnAboveALivePreviewAndTheTickBoxReactsWhereItIsSeen) {
  engine::TextureRegistrar registrar;
  native_textures::install(&registrar);
  SolidTexture green(QColor(0, 200, 0));
  const std::int64_t textureId = registrar.RegisterTexture(&green.texture);

  Global::setPersistentData("zoomLevel", QString("100%"));
  Device device = phone("7");              // a phone no other case has clicked
  device.endTime = "2025-01-06 00:00:00";  // five days left: the banner shows
  store({device});
  placeQuietly({device});
  auto item = tile(device);
  manager().modifyDeviceToken("7", Json{{"podId", "p7"}, {"state", 2}, {"textureId", textureId}});
  ASSERT_EQ(item->previewKind(), Preview::texture);
  ASSERT_NE(item->textureView(), nullptr);
  ASSERT_TRUE(item->remainingBanner().has_value());
  // The engine copies frames for the tile's view once it shows.
  ASSERT_TRUE(bridge_test::eventually([&] { return item->textureView()->isVisible(); }));
  registrar.MarkTextureFrameAvailable(textureId);
  ASSERT_TRUE(bridge_test::eventually([&] { return !registrar.LatestFrame(textureId).isNull(); }));

  // The cover with the bar and the banner lies over the picture, in front of it.
  const QObjectList& stack = item->children();
  EXPECT_EQ(item->previewCover()->geometry(), item->previewRect());
  EXPECT_GT(stack.indexOf(item->previewCover()), stack.indexOf(item->textureView()));

  const QRect box = item->checkRect();
  const auto pixel = [&item](QPoint at) {
    return item->grab().toImage().pixelColor(at * item->devicePixelRatioF());
  };
  const QPoint inBar(item->previewRect().center().x(), 2);
  const QPoint inPicture = item->previewRect().center();
  const QPoint inBanner(4, item->previewRect().bottom() - 4);
  EXPECT_EQ(pixel(inPicture), QColor(0, 200, 0));     // the picture shows
  const QPoint inBox = box.topLeft() + QPoint(3, 3);  // clear of the border and the tick mark
  EXPECT_EQ(pixel(inBox), QColor(Qt::white));         // an empty tick box, not the picture
  EXPECT_LT(pixel(inBar).green(), 100);               // the bar's dark ground over the picture
  EXPECT_GT(pixel(inBanner).red(), 200);              // the red banner over the picture
  EXPECT_LT(pixel(inBanner).green(), 150);

  // A click on the box ticks it, and the tick is seen; beside the box it is a click on the tile.
  QTest::mouseClick(item.get(), Qt::LeftButton, {}, box.center());
  ASSERT_TRUE(bridge_test::eventually([&] { return item->isSelected(); }));
  EXPECT_EQ(pixel(inBox), QColor::fromRgba(VarnoColors::accent));
  QTest::mouseClick(item.get(), Qt::LeftButton, {}, QPoint(box.right() + 3, box.center().y()));
  ASSERT_TRUE(runnerSent("StartControl"));
  EXPECT_EQ(runnerCalls().filter("StartControl").size(), 1);
  EXPECT_TRUE(item->isSelected());
  QTest::mouseClick(item.get(), Qt::LeftButton, {}, box.center());
  ASSERT_TRUE(bridge_test::eventually([&] { return !item->isSelected(); }));

  item.reset();
  native_textures::install(nullptr);
  bool unregistered = false;
  registrar.UnregisterTexture(textureId, [&unregistered] { unregistered = true; });
  ASSERT_TRUE(bridge_test::eventually([&] { return unregistered; }));
}

}  // namespace
}  // namespace device_screen_test
