// The control panel's openers of the model changes: the manual setting asks the vendors and opens
// its dialog with them, and the custom change reports a request without an answer by the
// failure's own message.
#include <nlohmann/json.hpp>

#include "commons/utils/overlay/overlay_host.h"
#include "device_screen_fixture.h"
#include "provider/global_data.h"
#include "screen/device/device_screen.h"
#include "screen/device/devices_control.h"

namespace device_screen_test {
namespace {

const char kVendors[] = "/api/mobileBrand/bd/list";
const char kModels[] = "/api/mobileBrand/lumo/listPc";

// The screen is built once over two placed phones that are already selected, 2 before 1, since
// both tests go straight to a menu entry that works on a selection. Only the two listed dialogs
// are recorded.
class ModelChangeOpeners : public DeviceScreens {
 protected:
  void SetUp() override {
    DeviceScreens::SetUp();
    logIn();
    store({phone("1"), phone("2")});
    placeQuietly({phone("1"), phone("2")});
    providers.container.read<GlobalDataNotifier>().setPersistentData("haveNoAccessDevice", true);
    screen = std::make_unique<DeviceScreen>(providers.container);
    screen->resize(1400, 800);
    screen->show();
    test_support::postedEventsHandled();  // its first build
    test_support::runTask(manager().selectDevices({phone("2"), phone("1")}, true));
    runnerCalls();
    recordDialogs({"deviceBatchManuallyConfirmationDialog", "deviceBatchCustomConfirmationDialog"});
  }
  void TearDown() override {
    // The screen was built on the fixture's container, so it goes before the base tear-down runs.
    screen.reset();
    DeviceScreens::TearDown();
  }
  void dispatch(const QString& name) {
    // The menu's handler is run as a task to its end, so the requests it made can be checked on
    // the next line.
    test_support::runTask(screen->control()->_inkWellSubMenu(name, -1));
  }
  QStringList requested() {
    QStringList lines;
    for (const auto& request : service.requests()) {
      lines << QString::fromStdString(request.method + " " + request.target);
    }
    // Clearing after reading means each call returns only what was requested since the one before,
    // which lets every case expect exactly one line.
    service.clearRequests();
    return lines;
  }

  std::unique_ptr<DeviceScreen> screen;
};

TEST_F(ModelChangeOpeners, ManualSettingAsksTheVendorsAndOpensItsDialogOnlyOnSuccess) {
  struct Case {
    const char* name;
    fake_service::Reply answer;
    QStringList opened;
    QStringList shown;
  };
  // An accepted answer without data still opens the dialog, with an empty list. A refusal opens
  // nothing, and its message loses the surrounding blanks.
  const Case cases[] = {
      {"vendors",
       Reply::envelope(200, Json::array({{{"id", "7"}, {"brandName", "Pixel"}}})),
       {R"(deviceBatchManuallyConfirmationDialog [{"id":"7","brandName":"Pixel"}])"},
       {}},
      {"no data", Reply::envelope(200, nullptr), {"deviceBatchManuallyConfirmationDialog []"}, {}},
      {"refused",
       Reply::envelope(500, nullptr, " 无权限 "),
       {},
       {"toast ✗ 获取品牌数据失败：无权限"}},
  };
  QStringList allShown;  // the toasts are seen from the start of the test
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    service.reply("GET", kVendors, c.answer);
    dispatch("手动设置机型");
    EXPECT_EQ(requested(), QStringList({QString("GET ") + kVendors}));
    if (!c.opened.isEmpty()) {
      ASSERT_TRUE(bridge_test::eventually([&] { return !opened.isEmpty(); }));
    }
    EXPECT_EQ(opened, c.opened);
    allShown << c.shown;
    EXPECT_EQ(shown(), allShown);
    EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
    // Dialogs still open are answered here, so that none is left over for the next case.
    for (const QString& tag : openDialogs()) answer(tag, {});
  }
}

TEST_F(ModelChangeOpeners, CustomChangeToldByTheFailuresOwnMessageWhenTheRequestFails) {
  // This body is an empty object without the service's envelope, so there is no refusal message to
  // quote and the toast carries no vendor prefix.
  service.reply("GET", kModels, fake_service::Reply::json(Json::object(), 500));
  dispatch("自定义");
  EXPECT_EQ(requested(), QStringList({QString("GET ") + kModels}));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(shown(), QStringList({"toast ✗ 服务器内部错误"}));

  // A refusal keeps the model-list wording.
  service.reply("GET", kModels, Reply::envelope(500, nullptr, "稍后再试"));
  dispatch("自定义");
  EXPECT_EQ(shown(), QStringList({"toast ✗ 服务器内部错误", "toast ✗ 获取品牌数据失败：稍后再试"}));
}

}  // namespace
}  // namespace device_screen_test
