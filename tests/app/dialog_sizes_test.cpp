// Dialogs shown in the application's window as it ships (1600 × 900, offscreen) at the size they
// are built for, whether their box is the dialog itself or lies inside the dialog's own widget;
// and the scheduled restart page shows its task list whole at that size: no header cut short, no
// row button cut off.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>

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
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "screen/device/auth/devices_auth_instructions_dialog.h"
#include "screen/device/schedule/device_restart.h"
#include "screen/device/schedule/device_restart_clocking_list.h"
#include "screen/device/schedule/devices_restart_clock_detail_dialog.h"
#include "settings_fixture.h"
#include "shell/my_app.h"
#include "shell_fakes.h"

namespace dialog_sizes_test {
namespace {

using fake_service::Reply;
using Json = nlohmann::ordered_json;

constexpr int kHang = 30000;  // only bounds a hang

// Runs the whole application against a fake service, with a recording window and a fake tray in
// place of the real ones. Each test starts logged in, with no login dialog open.
class DialogSizes : public testing::Test {
 protected:
  void SetUp() override {
    folder.openWith({});
    // One task only, so the list test can wait for exactly one row. Its 50 hours give the days in
    // the interval cell.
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
    service.reply("GET", "/api/user/info",
                  Reply::envelope(200, Json{{"mobile", "13800000001"}, {"userNick", "nick"}}));
    service.start();
    // Set after the service has started and before MyApp is built, so that even the application's
    // first requests go to the fake.
    Global::apiBase = QString::fromStdString(service.baseUrl());
    app = std::make_unique<MyApp>(std::make_unique<shell_test::RecordingWindow>(windowCalls),
                                  std::make_unique<shell_test::FakeTray>(tray));
    app->resize(1600, 900);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    // The application opens the login dialog by itself. It has to be open before it is dismissed,
    // or it could appear later on top of a test.
    ASSERT_TRUE(waitFor([] { return isOpen(login_dialog::tag); }));
    app->container().read<UserDataNotifier>().login(
        {.token = QStringLiteral("tok"),
         .data = UserInfoData{.mobile = QStringLiteral("13800000001")}});
    startDetached(VarnoDialog::dismiss(login_dialog::tag));
    ASSERT_TRUE(waitFor([] { return !isOpen(login_dialog::tag); }));
  }
  // The application goes first. Its objects waiting in deleteLater() are then deleted at once, not
  // by some later event loop, so they are gone before the database closes.
  void TearDown() override {
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Global::apiBase.clear();
    Global::closeDatabase();
  }

  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHang); }
  static bool isOpen(const QString& tag) {
    return OverlayHost::instance().dialogTags().contains(tag);
  }
  // The open dialog's widget whose class is `className`, once it is shown.
  static QWidget* shownDialog(const char* className) {
    // A dialog may be listed before it is visible, and its class may only derive from `className`.
    // After the timeout `found` is still null, which the callers have to check.
    QWidget* found = nullptr;
    waitFor([&] {
      for (QWidget* content : OverlayHost::instance().dialogContents()) {
        if (content->inherits(className) && content->isVisible()) found = content;
      }
      return found != nullptr;
    });
    return found;
  }

  fixtures::SettingsFolder folder;
  fake_service::FakeService service;
  QStringList windowCalls;
  std::shared_ptr<shell_test::FakeTray::Seen> tray = std::make_shared<shell_test::FakeTray::Seen>();
  std::unique_ptr<MyApp> app;
};

// Shows the dialog `make` builds under `tag`, as the application shows its dialogs.
void showDialog(std::function<QWidget*()> make, const QString& tag) {
  // The lambda takes its values as parameters because those live in the coroutine's frame.
  // Captures would die with the temporary lambda while the coroutine is still waiting for the
  // dialog.
  startDetached([](std::function<QWidget*()> make, QString tag) -> QCoro::Task<void> {
    auto shown = VarnoDialog::show(std::move(make), std::move(tag));
    co_await std::move(shown);
  }(std::move(make), tag));
}

// Sizes are compared as text so that a failure prints them readably, such as "1000 x 580".
std::string sizeText(QSize size) {
  return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// `window` is the application's size before the dialog opens; `size` is expected of both the
// dialog's widget and its box. `className` finds the dialog, `tag` closes it.
struct SizedDialog {
  const char* className;
  QString tag;
  QSize window;
  QSize size;
  std::function<void(MyApp&)> open;
};

// Goes through the application's own builders instead of creating the page here. The returned task
// is moved into the detached coroutine, which keeps it alive until it is done.
void openRestartPage(MyApp& app) {
  startDetached([](QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
    co_await std::move(shown);
  }(app.container().read<DeviceDialogBuilders>().show(DeviceRestart::tag, std::any{1})));
}

// In the second entry 620 − 580 leaves 40 pixels of height for the margins, while the full width
// of 1000 still fits.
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
    // findChild() looks only at descendants, so a dialog that is itself the box has to be tried
    // first.
    auto* box = qobject_cast<VarnoDialogBox*>(shown);
    if (box == nullptr) box = shown->findChild<VarnoDialogBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sizeText(shown->size()), sizeText(dialog.size));
    EXPECT_EQ(sizeText(box->size()), sizeText(dialog.size));
    // Wholly inside the window.
    const QRect inWindow(box->mapTo(app.get(), QPoint(0, 0)), box->size());
    // mapTo() gives the box's corner in the application's coordinates, the ones rect() uses.
    EXPECT_TRUE(app->rect().contains(inWindow));
    startDetached(VarnoDialog::dismiss(dialog.tag));
    // The first two entries share class and tag. Without this wait the second round could find the
    // first dialog, still 600 high, and measure that.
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
  // Lets pending layout run before anything is measured.
  QCoreApplication::processEvents();

  const PagedTableModel* model = table->model();
  const QHeaderView* header = table->view()->horizontalHeader();
  const QFontMetrics headerFont(varnoFont(12, QFont::Medium));
  for (int column = 0; column < model->columns().size(); ++column) {
    const PagedTableColumn& spec = model->columns().at(column);
    SCOPED_TRACE(spec.header.toStdString());
    // The padding is taken off on both sides. Sections are numbered by model column, which
    // modelColumn() gives for a position in columns().
    const int room =
        header->sectionSize(model->modelColumn(column)) - 2 * PagedTableDelegate::cellPadding;
    EXPECT_GE(room, headerFont.horizontalAdvance(spec.header));
    if (spec.key == QStringLiteral("restartInterval")) {
      const QModelIndex cell = model->index(0, model->modelColumn(column));
      const QString text = cell.data(Qt::DisplayRole).toString();
      // 50 hours are 2 × 24 + 2, so 2 days and 2 hours, followed by the 5 minutes and 0 seconds as
      // sent.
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
    // isVisible() stays true for a button that is partly clipped. visibleRegion() leaves out what
    // is clipped or covered, so only a whole button equals its full rectangle.
    EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()));
  }
}

}  // namespace
}  // namespace dialog_sizes_test
