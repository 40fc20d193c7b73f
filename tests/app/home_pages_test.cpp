// The home frame's pages over the application as it ships (the root, its container and the
// real dialogs) against the loopback service: a page is built, and asks for its data, the first
// time it is shown, so nothing that needs a session goes out before a login. Dialogs shown over
// them in the window (1600 × 900, offscreen) take the size they are built for, whether their box
// is the dialog itself or lies inside the dialog's own widget; and the scheduled restart page
// shows its task list whole at that size: no header cut short, no row button cut off.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/varno_dialog.h"
#include "commons/widgets/paged_table/paged_table_model.h"
#include "commons/widgets/paged_table/paged_table_view.h"
#include "commons/widgets/paged_table/varno_paged_table.h"
#include "commons/widgets/varno_dialog_box.h"
#include "commons/widgets/varno_style.h"
#include "commons/widgets/varno_text_button.h"
#include "fake_service.h"
#include "provider/device_dialog_builders.h"
#include "provider/home_page.h"
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "screen/app_title_bar.h"
#include "screen/commons/page_frame.h"
#include "screen/device/auth/devices_auth_instructions_dialog.h"
#include "screen/device/schedule/device_restart.h"
#include "screen/device/schedule/device_restart_clocking_list.h"
#include "screen/device/schedule/devices_restart_clock_detail_dialog.h"
#include "screen/home_screen.h"
#include "screen/left_bar.h"
#include "settings_fixture.h"
#include "shipped_app.h"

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
      const Json answer =
          path == kUserInfo ? Json{{"mobile", "13800000001"}, {"userNick", "nick"}} : Json::array();
      service.route("GET", path, [answer](const RecordedRequest& request) {
        if (request.header("Authorization").empty()) return Reply::envelope(401, nullptr, "未登录");
        return Reply::envelope(200, answer);
      });
    }
    service.start();
    Global::apiBase = QString::fromStdString(service.baseUrl());
    app = shell_test::showShippedApp(windowCalls, tray);
    ASSERT_NE(app, nullptr);
    home = qobject_cast<HomeScreen*>(app->home());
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

// Logged in, in a window of 1600 × 900; the service lists one restart task.
class DialogSizes : public HomePages {
 protected:
  void SetUp() override {
    HomePages::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    service.reply(
        "GET", "/api/userProduct/custom/restart/list/v2",
        Reply::envelope(200, Json::array({Json{{"id", "7"},
                                               {"totalNum", 12},
                                               {"circulateNum", 3},
                                               {"deviceNum", 2},
                                               {"hourDate", 50},
                                               {"minuteDate", 5},
                                               {"secondDate", 0},
                                               {"restartDate", "2025-01-01T08:00:00"}}})));
    app->resize(1600, 900);
    ASSERT_TRUE(waitFor([this] { return loginDialogOpen(); }));
    app->container().read<UserDataNotifier>().login(
        {.token = QStringLiteral("tok"),
         .data = UserInfoData{.mobile = QStringLiteral("13800000001")}});
    startDetached(VarnoDialog::dismiss(login_dialog::tag));
    ASSERT_TRUE(waitFor([this] { return !loginDialogOpen(); }));
  }

  static bool isOpen(const QString& tag) {
    return OverlayHost::instance().dialogTags().contains(tag);
  }
  // The open dialog's widget whose class is `className`, once it is shown.
  static QWidget* shownDialog(const char* className) {
    QWidget* found = nullptr;
    waitFor([&] {
      for (QWidget* content : OverlayHost::instance().dialogContents()) {
        if (content->inherits(className) && content->isVisible()) found = content;
      }
      return found != nullptr;
    });
    return found;
  }
};

// Shows the dialog `make` builds under `tag`, as the application shows its dialogs.
void showDialog(std::function<QWidget*()> make, const QString& tag) {
  startDetached([](std::function<QWidget*()> make, QString tag) -> QCoro::Task<void> {
    auto shown = VarnoDialog::show(std::move(make), std::move(tag));
    co_await std::move(shown);
  }(std::move(make), tag));
}

std::string sizeText(QSize size) {
  return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

struct SizedDialog {
  const char* className;
  QString tag;
  QSize window;
  QSize size;
  std::function<void(MyApp&)> open;
};

void openRestartPage(MyApp& app) {
  startDetached([](QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
    co_await std::move(shown);
  }(app.container().read<DeviceDialogBuilders>().show(DeviceRestart::tag, std::any{1})));
}

const SizedDialog kDialogs[] = {
    // Their box lies inside the dialog's own widget.
    {"DeviceRestart", DeviceRestart::tag, {1600, 900}, {1000, 600}, openRestartPage},
    // In a lower window it keeps its margins from the window's edges.
    {"DeviceRestart", DeviceRestart::tag, {1600, 620}, {1000, 580}, openRestartPage},
    {"DevicesRestartClockDetailDialog",
     DevicesRestartClockDetailDialog::tag,
     {1600, 900},
     {800, 640},
     [](MyApp&) {
       showDialog([] { return new DevicesRestartClockDetailDialog(QStringLiteral("7")); },
                  DevicesRestartClockDetailDialog::tag);
     }},
    // Its box is the dialog itself.
    {"DevicesAuthInstructionsDialog",
     QString::fromLatin1(DevicesAuthInstructionsDialog::tag),
     {1600, 900},
     {700, 300},
     [](MyApp&) {
       showDialog([] { return new DevicesAuthInstructionsDialog; },
                  QString::fromLatin1(DevicesAuthInstructionsDialog::tag));
     }},
};

TEST_F(DialogSizes, EachDialogShowsAtItsSize) {
  for (const SizedDialog& dialog : kDialogs) {
    SCOPED_TRACE(std::string(dialog.className) + " in " + sizeText(dialog.window));
    app->resize(dialog.window);
    dialog.open(*app);
    QWidget* shown = shownDialog(dialog.className);
    ASSERT_NE(shown, nullptr);
    auto* box = qobject_cast<VarnoDialogBox*>(shown);
    if (box == nullptr) box = shown->findChild<VarnoDialogBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sizeText(shown->size()), sizeText(dialog.size));
    EXPECT_EQ(sizeText(box->size()), sizeText(dialog.size));
    // Wholly inside the window.
    const QRect inWindow(box->mapTo(app.get(), QPoint(0, 0)), box->size());
    EXPECT_TRUE(app->rect().contains(inWindow));
    startDetached(VarnoDialog::dismiss(dialog.tag));
    ASSERT_TRUE(waitFor([&] { return !isOpen(dialog.tag); }));
  }
}

TEST_F(DialogSizes, TheRestartListShowsItsHeadersCellsAndButtonsWhole) {
  openRestartPage(*app);
  QWidget* page = shownDialog("DeviceRestart");
  ASSERT_NE(page, nullptr);
  auto* list = page->findChild<DeviceRestartClockingList*>();
  ASSERT_NE(list, nullptr);
  VarnoPagedTable* table = list->table();
  ASSERT_TRUE(waitFor([&] { return table->rows().size() == 1 && !table->isLoading(); }));
  QCoreApplication::processEvents();

  const PagedTableModel* model = table->model();
  const QHeaderView* header = table->view()->horizontalHeader();
  const QFontMetrics headerFont(varnoFont(12, QFont::Medium));
  for (int column = 0; column < model->columns().size(); ++column) {
    const PagedTableColumn& spec = model->columns().at(column);
    SCOPED_TRACE(spec.header.toStdString());
    const int room =
        header->sectionSize(model->modelColumn(column)) - 2 * PagedTableDelegate::cellPadding;
    EXPECT_GE(room, headerFont.horizontalAdvance(spec.header));
    if (spec.key == QStringLiteral("restartInterval")) {
      const QModelIndex cell = model->index(0, model->modelColumn(column));
      const QString text = cell.data(Qt::DisplayRole).toString();
      EXPECT_EQ(text, "2天2时5分0秒");
      EXPECT_GE(room, QFontMetrics(cell.data(Qt::FontRole).value<QFont>()).horizontalAdvance(text));
    }
  }

  // The row's buttons show whole, each at the width it was made with.
  const struct {
    const char* name;
    int width;
  } buttons[] = {{"phones", 72}, {"reset", 64}, {"delete", 48}};
  for (const auto& expected : buttons) {
    SCOPED_TRACE(expected.name);
    auto* button = table->view()->findChild<VarnoTextButton*>(QString::fromLatin1(expected.name));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->width(), expected.width);
    EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()));
  }
}

}  // namespace
