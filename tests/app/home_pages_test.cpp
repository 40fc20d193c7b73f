// The home frame's pages over the application as it ships (the root, its container and the
// real dialogs) against the loopback service: a page is built, and asks for its data, the first
// time it is shown, so nothing that needs a session goes out before a login.
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QTest>
#include <algorithm>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "fake_service.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "screen/app_title_bar.h"
#include "screen/commons/page_frame.h"
#include "screen/home_screen.h"
#include "screen/left_bar.h"
#include "settings_fixture.h"
#include "shell/my_app.h"
#include "shell_fakes.h"

namespace {

using fake_service::RecordedRequest;
using fake_service::Reply;
using Json = nlohmann::ordered_json;

const std::string kCloudFiles = "/api/cloudDisk/userFile/page";
const std::string kGoods = "/api/goods/v3/goods/allInfoCategoryPC";
const std::string kUserInfo = "/api/user/info";
constexpr int kHang = 30000;  // only bounds a hang

class HomePages : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});  // no remembered login: the start opens the login dialog
    // The service refuses these without a session, as the real one does.
    for (const std::string& path : {kCloudFiles, kGoods, kUserInfo}) {
      // The user record is the logged-in account's own: a record without its mobile would end
      // the session when the user centre refreshes it.
      const Json answer = path == kUserInfo
                              ? Json{{"mobile", "13800000001"}, {"userNick", "nick"}}
                              : Json::array();
      service.route("GET", path, [answer](const RecordedRequest& request) {
        if (request.header("Authorization").empty()) return Reply::envelope(401, nullptr, "未登录");
        return Reply::envelope(200, answer);
      });
    }
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    app = std::make_unique<MyApp>(std::make_unique<shell_test::RecordingWindow>(windowCalls),
                                  std::make_unique<shell_test::FakeTray>(tray));
    app->resize(1400, 900);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    home = qobject_cast<HomeScreen*>(app->home());
    ASSERT_NE(home, nullptr);
  }
  void TearDown() override {
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Global::apiBase.clear();
    Global::closeDatabase();
  }

  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHang); }
  std::vector<RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (RecordedRequest& request : service.requests()) {
      if (request.path == path) found.push_back(std::move(request));
    }
    return found;
  }
  bool received(const std::string& path, std::size_t count) const {
    return requestsTo(path).size() >= count;
  }
  bool loginDialogOpen() const {
    return OverlayHost::instance().dialogTags().contains(login_dialog::tag);
  }
  PageFrame* frame(int index) const { return qobject_cast<PageFrame*>(home->page(index)); }

  fixtures::SettingsFolder folder;
  fake_service::FakeService service;
  QStringList windowCalls;
  std::shared_ptr<shell_test::FakeTray::Seen> tray = std::make_shared<shell_test::FakeTray::Seen>();
  std::unique_ptr<MyApp> app;
  HomeScreen* home = nullptr;
};

TEST_F(HomePages, EachPageLoadsWhenFirstShownAndNothingNeedingASessionGoesOutBeforeALogin) {
  ASSERT_TRUE(waitFor([this] { return loginDialogOpen(); }));
  // Only the device page, the one on screen, is built.
  ASSERT_NE(frame(0), nullptr);
  EXPECT_EQ(frame(0)->title(), "设备");
  for (int index = 1; index < 5; ++index) EXPECT_EQ(home->page(index), nullptr) << index;

  UserDataNotifier& session = app->container().read<UserDataNotifier>();
  session.login({.token = QStringLiteral("tok"),
                 .data = UserInfoData{.mobile = QStringLiteral("13800000001"),
                                      .userNick = QStringLiteral("nick")}});
  // As a successful login in the dialog ends: the session is set, then the dialog closes.
  startDetached(VarnoDialog::dismiss(login_dialog::tag));
  ASSERT_TRUE(waitFor([this] { return !loginDialogOpen(); }));

  // The cloud page: its toolbar and its grid each load the list once, on the first showing.
  EXPECT_FALSE(received(kCloudFiles, 1));
  QTest::mouseClick(home->leftBar()->items()[2], Qt::LeftButton);
  ASSERT_NE(frame(2), nullptr);
  EXPECT_EQ(frame(2)->title(), "上传");
  ASSERT_TRUE(waitFor([this] { return received(kCloudFiles, 2); }));
  QWidget* cloud = home->page(2);

  // The purchase page loads the goods.
  EXPECT_FALSE(received(kGoods, 1));
  QTest::mouseClick(home->leftBar()->items()[1], Qt::LeftButton);
  ASSERT_NE(frame(1), nullptr);
  EXPECT_EQ(frame(1)->title(), "购买");
  ASSERT_TRUE(waitFor([this] { return received(kGoods, 1); }));

  QTest::mouseClick(home->leftBar()->items()[3], Qt::LeftButton);
  ASSERT_NE(frame(3), nullptr);
  EXPECT_EQ(frame(3)->title(), "客服");

  // The user centre refreshes the user record.
  const std::size_t userInfoBefore = requestsTo(kUserInfo).size();
  QTest::mouseClick(home->titleBar()->userArea(), Qt::LeftButton);
  ASSERT_NE(frame(4), nullptr);
  EXPECT_EQ(frame(4)->title(), "我的");
  ASSERT_TRUE(waitFor([&] { return received(kUserInfo, userInfoBefore + 1); }));

  // Back on the cloud page, which is kept: it was built once.
  QTest::mouseClick(home->leftBar()->items()[2], Qt::LeftButton);
  EXPECT_EQ(home->pageView()->currentIndex(), 2);
  EXPECT_EQ(home->page(2), cloud);

  // Every request that needs a session went out with it: none left before the login.
  for (const std::string& path : {kCloudFiles, kGoods, kUserInfo}) {
    for (const RecordedRequest& request : requestsTo(path)) {
      EXPECT_EQ(request.header("Authorization"), "tok") << path;
    }
  }
  EXPECT_EQ(requestsTo(kGoods).size(), 1u);
}

}  // namespace
