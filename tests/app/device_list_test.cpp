// The device page's left list over a real device database, the fake runner and the loopback
// service: the row's picture, box, clicks, menus and consent; the two pages' boxes, search, sort
// and drag reorder; the expiring phones' warning; the tabs and the search of the column.
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <memory>

#include "commons/cloud_phone_state.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/network_image.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "commons/widgets/varno_menu_widget_builder.h"
#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "device_state_fixture.h"
#include "fake_clock.h"
#include "provider/app_session_services.h"
#include "provider/device_dialog_args.h"
#include "provider/device_purchase_pages.h"
#include "provider/login_dialog.h"
#include "provider/user_data.h"
#include "screen/commons/text_tab.h"
#include "screen/device/list/device_item.h"
#include "screen/device/list/devices_group_item.h"
#include "screen/device/list/devices_left_list.h"
#include "screen/device/list/devices_tree_all.h"
#include "screen/device/list/devices_tree_expire.h"
#include "screen/device/list/devices_tree_group.h"
#include "screen/device/list/reorder_column.h"
#include "screen/device/tree/tree_tick_box.h"

namespace device_state_test {
namespace {

// Counts the paints of each phone row while it lives.
class RowPaints : public QObject {
 public:
  RowPaints() { qApp->installEventFilter(this); }
  ~RowPaints() override { qApp->removeEventFilter(this); }
  QHash<QString, int> byId;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (auto* row = qobject_cast<DevicesItem*>(watched)) ++byId[*row->device().id];
    }
    return false;
  }
};

using namespace std::chrono_literals;

// A phone whose rental ends `days` after its server time.
Device ending(const QString& id, double days) {
  Device device = phone(id);
  device.now = "2025-01-01T00:00:00";
  device.endTime = QDateTime::fromString("2025-01-01T00:00:00", Qt::ISODate)
                       .addSecs(qint64(days * 86400))
                       .toString(Qt::ISODate);
  return device;
}

class RecordingPurchasePages : public DevicePurchasePages {
 public:
  explicit RecordingPurchasePages(QStringList& pages) : _pages(pages) {}
  QCoro::Task<void> switchActivePage(std::optional<PurchasePage> page, bool) override {
    if (page && std::holds_alternative<QString>(*page)) _pages << std::get<QString>(*page);
    co_return;
  }

 private:
  QStringList& _pages;
};

class DeviceList : public DeviceStates {
 protected:
  void SetUp() override {
    folder.openWith({.resolution = QStringLiteral("2,720,1280")});
    DeviceStates::SetUp();
    providers.container.overrideWith<DevicePurchasePages>([this](ProviderContainer&) {
      return std::make_unique<RecordingPurchasePages>(purchasePages);
    });
    for (const char* tag :
         {"deviceOperationConfirmationDialog", "deviceRenameConfirmationDialog"}) {
      providers.container.read<DeviceDialogBuilders>().add(tag, [this, tag](const std::any&) {
        shownDialogs << tag;
        return new QLabel(tag);
      });
    }
    login_dialog::setBuilder([] { return new QLabel("login"); });
    providers.container.overrideWith<UserSessionServices>(
        [](ProviderContainer& c) { return std::make_unique<AppSessionServices>(c); });
    overlayHost.resize(800, 600);
  }
  void TearDown() override {
    login_dialog::setBuilder({});
    // The overlays go while the clock that fades them still exists.
    qDeleteAll(overlayHost.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    DeviceStates::TearDown();
  }

  void logIn() {
    providers.container.read<UserDataNotifier>().login(
        {.token = QStringLiteral("tok"),
         .data = UserInfoData{.mobile = QStringLiteral("13800000001")}});
  }

  template <class W>
  std::unique_ptr<W> shown(std::unique_ptr<W> widget) {
    widget->resize(400, 600);
    widget->show();
    return widget;
  }

  void click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    test_support::postedEventsHandled();
  }

  // A click on a row acts once the double-click interval has passed without a second one.
  void waitOutDoubleClick() {
    clock.advance(
        std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    test_support::postedEventsHandled();
  }

  QStringList panel() {
    QStringList ids;
    for (const Device& device : data().state().selectedDevices) ids << *device.id;
    return ids;
  }

  static QStringList idsOf(const std::vector<DevicesItem*>& rows) {
    QStringList ids;
    for (DevicesItem* row : rows) ids << *row->device().id;
    return ids;
  }

  static QStringList entries(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    delete menu;
    return texts;
  }

  QString notice() {
    auto* shownNotice = qobject_cast<VarnoNotifyWidget*>(OverlayHost::instance().noticeContent());
    return shownNotice ? shownNotice->message() : QString();
  }

  // Sends a drag of the handle from its centre to `y` of the column.
  static void drag(ReorderColumn* column, QWidget* handle, int y) {
    const QPointF start = handle->rect().center();
    const QPointF end = handle->mapFrom(column, QPoint(5, y));
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(handle, &release);
  }

  // Phones "1" … "n" in group "1".
  std::vector<Device> many(int n) {
    std::vector<Device> phones;
    for (int i = 1; i <= n; ++i) phones.push_back(phone(QString::number(i)));
    return phones;
  }

  // The list's scroll bar moved to `value` (the bottom with -1).
  static void scrollTo(QWidget* page, int value) {
    QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
    // The scrolled content takes the column's height once its layout has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 20000));
    bar->setValue(value < 0 ? bar->maximum() : value);
  }

  test_support::FakeClock clock;
  QStringList purchasePages;
  QStringList shownDialogs;
};

TEST_F(DeviceList, RowsOfFrozenAndViewOnlyPhonesOfferOnlyWhatTheyMay) {
  Device frozen = phone("1");
  frozen.freezeStatus = 1;
  Device viewOnly = phone("2");
  viewOnly.authType = 2;
  viewOnly.isAuthorizedOperate = 0;
  store({frozen, viewOnly, phone("3")});
  DevicesItem frozenRow(providers.container, frozen);
  frozenRow.show();
  EXPECT_FALSE(frozenRow.tickBox()->available());
  click(&frozenRow, {150, 20});
  QTest::mouseDClick(&frozenRow, Qt::LeftButton, {}, {150, 20});
  // Placing a phone begins with its connection round, which opens with a loading box.
  EXPECT_TRUE(dialogs.calls.filter("loading ").isEmpty()) << dialogs.calls.join('|').toStdString();
  EXPECT_TRUE(panel().isEmpty());
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(entries(frozenRow.buildMenu()), QStringList({"复制ID", "重命名", "移动到分组"}));

  DevicesItem viewOnlyRow(providers.container, viewOnly);
  EXPECT_EQ(entries(viewOnlyRow.buildMenu()),
            QStringList({"打开云手机", "复制ID", "重命名", "移动到分组"}));
  DevicesItem ownRow(providers.container, phone("3"));
  EXPECT_EQ(entries(ownRow.buildMenu()),
            QStringList({"打开云手机", "重启云手机", "恢复出厂", "更换云手机", "复制ID", "重命名",
                         "移动到分组"}));

  QMenu* menu = ownRow.buildMenu();
  for (QAction* action : menu->actions()) {
    if (action->text() == "复制ID") action->trigger();
  }
  delete menu;
  EXPECT_EQ(QApplication::clipboard()->text(), "code3");
  EXPECT_EQ(notice(), "复制成功");
}

TEST_F(DeviceList, RowShowsAPhonePictureWhenThePhoneHasNoneThatLoads) {
  // A picture drawn in more than one colour, most of it not transparent.
  const auto drawn = [](QWidget* picture) {
    const QImage image = picture->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        colours.insert(pixel);
        if (qAlpha(pixel) > 200) ++opaque;
      }
    }
    return colours.size() > 1 && opaque * 4 >= image.width() * image.height();
  };
  Device unreadable = phone("2");
  unreadable.icon = QString::fromStdString(service.baseUrl()) + "/icons/missing.png";
  struct Case {
    const char* name;
    Device device;
  };
  for (const Case& c : {Case{"no picture address", phone("1")},
                        Case{"a picture that cannot be loaded", unreadable}}) {
    SCOPED_TRACE(c.name);
    DevicesItem row(providers.container, c.device);
    row.resize(300, DevicesItem::rowHeight);
    row.show();
    auto* picture = row.findChild<NetworkImage*>();
    ASSERT_NE(picture, nullptr);
    if (!c.device.icon.value_or(QString()).isEmpty()) {
      QSignalSpy finished(picture, &NetworkImage::loadFinished);
      ASSERT_TRUE(finished.wait(30000));
      EXPECT_FALSE(finished.first().first().toBool());
    }
    EXPECT_EQ(picture->size(), QSize(16, 16));
    EXPECT_TRUE(row.rect().contains(picture->geometry()));
    EXPECT_TRUE(drawn(picture)) << "the row's phone picture is blank";
  }
}

TEST_F(DeviceList, RowClicksWithinHalfASecondToggleOnceWhileTheBoxTogglesEveryTime) {
  store({phone("1")});
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  DevicesItem row(providers.container, phone("1"));
  row.resize(300, DevicesItem::rowHeight);
  row.show();
  // The second click acts one double-click interval (400 ms) after the first did: within the
  // half second that blocks it.
  click(&row, {150, 20});
  waitOutDoubleClick();
  click(&row, {150, 20});
  waitOutDoubleClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() == QStringList({"1"}); }, 30000));
  // One connection round (it opens with a loading box): the second click was dropped.
  EXPECT_EQ(dialogs.calls.filter("loading ").size(), 1) << dialogs.calls.join('|').toStdString();
  EXPECT_EQ(panel(), QStringList({"1"}));
  EXPECT_TRUE(row.isTicked());

  click(row.tickBox());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().isEmpty(); }, 30000));
  click(row.tickBox());
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == QStringList({"1"}); }, 30000));
}

TEST_F(DeviceList, DoubleClickAsksConsentOnlyForLentPhonesOfTheConsentSuppliers) {
  logIn();
  Device lentOut = phone("1");
  lentOut.authType = 1;
  Device otherCloud = lentOut;
  otherCloud.supplierCode = "baiduyun";
  store({lentOut});
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  DevicesItem lumoyunRow(providers.container, lentOut);
  lumoyunRow.show();
  QTest::mouseDClick(&lumoyunRow, Qt::LeftButton, {}, {150, 20});
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.requestCount() > 0; }, 30000));
  EXPECT_TRUE(shownDialogs.isEmpty());
  // The phone placed: its placing has ended and leaves nothing running past this test.
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == QStringList({"1"}); }, 30000));

  DevicesItem baiduRow(providers.container, otherCloud);
  baiduRow.open();
  baiduRow.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialogs.size() >= 2; }, 30000));
  EXPECT_EQ(shownDialogs, QStringList({"deviceOperationConfirmationDialog",
                                       "deviceOperationConfirmationDialog"}));
}

TEST_F(DeviceList, DoubleClickOnAPhoneBeingPlacedOpensItOnceItStreamsAndNeverWhenItFails) {
  struct Case {
    const char* name;
    QString id;
    bool dataGiven;                        // the service has connection data for the phone
    std::optional<std::int64_t> reported;  // what the runner then reports of its preview
    bool opens;
  };
  const Case cases[] = {
      {"its preview streams", "1", true, 2, true},
      {"its pod refuses the connection", "2", true, -4, false},
      {"the service has no connection data for it", "3", false, std::nullopt, false},
  };
  store({phone("1"), phone("2"), phone("3")});
  const auto report = [this](const QString& id, std::int64_t status) {
    EncodableMap event{{"deviceId", id.toStdString()}, {"status", status}};
    if (status == 2) event[EncodableValue("textureId")] = std::int64_t{7};
    runner.send("ConnectionChanged", event);
    test_support::postedEventsHandled();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldConnectionData held(
        service, c.dataGiven ? Json::array({tokenItem(c.id, "p" + c.id)}) : Json::array());
    runnerCalls();
    dialogs.calls.clear();
    service.clearRequests();
    DevicesItem row(providers.container, phone(c.id));
    row.resize(300, DevicesItem::rowHeight);
    row.show();

    // A click starts placing the phone; a double click comes while the service still holds
    // the connection data back.
    click(&row, {150, 20});
    waitOutDoubleClick();
    QTest::mouseDClick(&row, Qt::LeftButton, {}, {150, 20});
    // One connection round (it opens with a loading box): the double click waits for it.
    EXPECT_EQ(dialogs.calls.filter("loading ").size(), 1) << dialogs.calls.join('|').toStdString();
    ASSERT_TRUE(service.waitForRequests(1, 30s));
    held.release();
    ASSERT_TRUE(runnerSent("StartPreview"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().contains(c.id); }, 30000));
    test_support::postedEventsHandled();
    // Nothing opens while the preview is still starting.
    EXPECT_FALSE(runnerCalls().join('|').contains("StartControl"));

    if (c.reported) report(c.id, *c.reported);
    if (c.opens) {
      ASSERT_EQ(runnerCalls(1), QStringList({"StartControl "}));
      EXPECT_EQ(valueOf(runner.calls.back().arguments, "id"), c.id);
    } else {
      EXPECT_EQ(row.dotColor(), CloudPhoneState::failed.color());
    }
    // The double click is done with: the phone streaming (again) later opens nothing more.
    report(c.id, 2);
    EXPECT_FALSE(runnerCalls().join('|').contains("StartControl"));
    EXPECT_EQ(service.requestCount(), 1u);
  }
}

TEST_F(DeviceList, RowShowsTimeLeftByRightsAndBadgeByListWidth) {
  Device lent = ending("1", 4.5);
  lent.authType = 2;
  const Device own = ending("2", 4.5);
  DevicesItem lentRow(providers.container, lent);
  DevicesItem ownRow(providers.container, own);
  EXPECT_EQ(lentRow.timeLeftColor(), QColor::fromRgba(0xFF999999));
  EXPECT_EQ(ownRow.timeLeftColor(), QColor::fromRgba(0xFFF53F3F));
  EXPECT_TRUE(ownRow.timeLeftText().startsWith("4天"));

  // The lent phone carries a badge; where it stands follows the list's width.
  UserDataNotifier& user = providers.container.read<UserDataNotifier>();
  EXPECT_EQ(lentRow.badgePlace(), DevicesItem::BadgePlace::under);
  user.expandDeviceList(true);
  EXPECT_EQ(lentRow.badgePlace(), DevicesItem::BadgePlace::beside);
  user.expandDeviceList(false);
  user.expandDeviceList(false);
  EXPECT_EQ(lentRow.badgePlace(), DevicesItem::BadgePlace::none);
}

// Clicks as the window system delivers them, with the loading box covering the window as the
// real one does: the first click of a double click places nothing (placing opens the loading
// box, which would take the second click), the double click places the phone and opens it once
// it streams, and a single click acts once no second can follow.
TEST_F(DeviceList, TheFirstClickOfADoubleClickWaitsAndTheDoubleClickAloneActs) {
  store({phone("1"), phone("2")});
  service.reply("POST", kBatchToken,
                Reply::envelope(200, Json::array({tokenItem("1", "p1"), tokenItem("2", "p2")})));
  dialogs.covering = true;
  overlayHost.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlayHost));
  const auto rowAt = [this](const QString& id, int top) {
    auto row = std::make_unique<DevicesItem>(providers.container, phone(id), &overlayHost);
    row->setGeometry(0, top, 300, DevicesItem::rowHeight);
    row->show();
    return row;
  };
  const auto row = rowAt("1", 0);
  const auto other = rowAt("2", 100);
  const QPoint at(150, 20);

  QTest::mouseDClick(overlayHost.windowHandle(), Qt::LeftButton, {}, row->mapTo(&overlayHost, at));
  test_support::postedEventsHandled();
  // Only the double click's own placing: one connection round, one loading box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel() == QStringList({"1"}); }, 30000));
  ASSERT_TRUE(runnerSent("StartPreview"));
  runner.send(
      "ConnectionChanged",
      EncodableMap{{"deviceId", "1"}, {"status", std::int64_t{2}}, {"textureId", std::int64_t{7}}});
  EXPECT_TRUE(runnerSent("StartControl")) << "the double click did not reach the row";
  waitOutDoubleClick();
  EXPECT_EQ(dialogs.calls.filter("loading ").size(), 1) << dialogs.calls.join('|').toStdString();
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(panel(), QStringList({"1"}));

  QTest::mouseClick(overlayHost.windowHandle(), Qt::LeftButton, {}, other->mapTo(&overlayHost, at));
  test_support::postedEventsHandled();
  EXPECT_EQ(dialogs.calls.filter("loading ").size(), 1)
      << "a click acted before it could be told from a double click";
  waitOutDoubleClick();
  databaseRoundTrip();  // the click reads the phone's row before it places it
  EXPECT_EQ(dialogs.calls.filter("loading ").size(), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == QStringList({"1", "2"}); }, 30000));
}

// A click acts once the double-click interval has passed, also when its row is rebuilt by a
// change of the tables or scrolled out of view (and so destroyed) within that interval.
TEST_F(DeviceList, AClickActsWhenItsRowIsRebuiltOrScrolledAwayWithinTheInterval) {
  store(many(200));
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  auto page = shown(std::make_unique<DevicesTreeAll>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rows().size() >= 10; }, 20000));
  struct Case {
    const char* name;
    std::function<DevicesItem*()> row;
    std::function<void(const Device&)> away;
  };
  const Case cases[] = {
      {"rebuilt by a new name in the tables", [&] { return page->rows()[3]; },
       [](const Device& device) {
         Device renamed = device;
         renamed.name = "renamed";
         std::vector<SqlWrite> writes{Global::database().devices.update(renamed)};
         test_support::runTask(Global::database().batch(std::move(writes)));
       }},
      {"scrolled out of view",
       [&] {
         scrollTo(page.get(), -1);
         return page->rows().back();
       },
       [&](const Device&) { scrollTo(page.get(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPointer<DevicesItem> row = c.row();
    const Device device = row->device();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {},
                      row->mapTo(page.get(), QPoint(150, 20)));
    test_support::postedEventsHandled();
    c.away(device);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.isNull(); }, 20000));
    EXPECT_FALSE(panel().contains(*device.id));
    waitOutDoubleClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().contains(*device.id); }, 20000));
  }
}

// A click acts on the phone as its row stands once the double-click interval has passed, not as
// it stood at the click: a phone frozen meanwhile is not placed (and nothing is asked for it), a
// phone renamed meanwhile is placed under its new name.
TEST_F(DeviceList, AClickActsOnThePhoneAsItIsWhenTheIntervalHasPassed) {
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array({tokenItem("1", "p1")})));
  struct Case {
    const char* name;
    std::function<void(Device&)> change;
    QStringList placedNames;
  };
  const Case cases[] = {
      {"frozen", [](Device& device) { device.freezeStatus = 1; }, {}},
      {"renamed", [](Device& device) { device.name = "renamed"; }, {"renamed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.advance(1s);  // the half second in which a phone's row clicks act once is over
    test_support::runTask(data().clean());
    test_support::runTask(Global::database().clearDevicesData());
    store({phone("1")});
    service.clearRequests();
    dialogs.calls.clear();
    DevicesItem row(providers.container, phone("1"));
    row.resize(300, DevicesItem::rowHeight);
    row.show();
    click(&row, {150, 20});
    Device changed = phone("1");
    c.change(changed);
    std::vector<SqlWrite> writes{Global::database().devices.update(changed)};
    test_support::runTask(Global::database().batch(std::move(writes)));
    waitOutDoubleClick();
    databaseRoundTrip();  // the click has read the phone's row and, if at all, begun placing it
    if (c.placedNames.isEmpty()) {
      EXPECT_FALSE(dialogs.calls.join('|').contains("首次加载"))
          << dialogs.calls.join('|').toStdString();
      EXPECT_EQ(service.requestCount(), 0u);
      EXPECT_TRUE(panel().isEmpty());
      continue;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() == QStringList({"1"}); }, 30000));
    QStringList names;
    for (const Device& device : data().state().selectedDevices) names << *device.name;
    EXPECT_EQ(names, c.placedNames);
  }
}

// Opening a phone always ends: one that never streams keeps its failed tile and gets no window
// once the longest its connection can take has passed; a placed phone whose preview failed is
// connected again, as a click on its tile does, and opens once it streams.
TEST_F(DeviceList, AnOpenEndsWithinTheConnectionWaitAndConnectsAFailedPhoneAgain) {
  store({phone("1"), phone("2")});
  service.reply("POST", kBatchToken,
                Reply::envelope(200, Json::array({tokenItem("1", "p1"), tokenItem("2", "p2")})));
  const auto report = [this](const QString& id, std::int64_t status) {
    EncodableMap event{{"deviceId", id.toStdString()}, {"status", status}};
    if (status == 2) event[EncodableValue("textureId")] = std::int64_t{7};
    runner.send("ConnectionChanged", event);
    test_support::postedEventsHandled();
  };
  const auto doubleClick = [](DevicesItem& row) {
    QTest::mouseDClick(&row, Qt::LeftButton, {}, {150, 20});
    test_support::postedEventsHandled();
  };
  {
    SCOPED_TRACE("a phone that never streams");
    DevicesItem row(providers.container, phone("1"));
    row.resize(300, DevicesItem::rowHeight);
    row.show();
    doubleClick(row);
    ASSERT_TRUE(runnerSent("StartPreview"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().contains("1"); }, 30000));
    test_support::postedEventsHandled();
    clock.advance(DeviceManagerNotifier::connectionWait - 1ms);
    test_support::postedEventsHandled();
    EXPECT_EQ(row.dotColor(), CloudPhoneState::starting.color());
    clock.advance(1ms);
    test_support::postedEventsHandled();
    EXPECT_EQ(row.dotColor(), CloudPhoneState::failed.color());
    // The open has ended: the phone streaming after all opens no window.
    report("1", 2);
    EXPECT_FALSE(runnerCalls().join('|').contains("StartControl"));
  }
  {
    SCOPED_TRACE("a placed phone whose preview failed");
    test_support::runTask(data().selectDevices({phone("2")}, true));
    report("2", -4);
    runnerCalls();
    service.clearRequests();
    DevicesItem row(providers.container, phone("2"));
    row.resize(300, DevicesItem::rowHeight);
    row.show();
    doubleClick(row);
    ASSERT_TRUE(runnerSent("StartPreview"));
    EXPECT_EQ(service.requestCount(), 1u);
    const QStringList calls = runnerCalls();
    EXPECT_TRUE(calls.contains("EndPreview 2")) << calls.join('|').toStdString();
    EXPECT_FALSE(calls.join('|').contains("StartControl"));
    report("2", 2);
    ASSERT_EQ(runnerCalls(1), QStringList({"StartControl "}));
    EXPECT_EQ(valueOf(runner.calls.back().arguments, "id"), "2");
  }
}

// Both pages over 300 phones: only the rows in the view (and a short margin) are widgets, and
// scrolling builds the rows that come into view and drops those that leave it.
TEST_F(DeviceList, PagesBuildOnlyTheRowsInView) {
  store(many(300));
  auto all = shown(std::make_unique<DevicesTreeAll>(providers.container));
  auto groups = shown(std::make_unique<DevicesTreeGroup>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->groups().size() == 1; }, 20000));
  groups->groups()[0]->tapTitle();

  struct Case {
    const char* name;
    QWidget* page;
    std::function<std::vector<DevicesItem*>()> rows;
    std::function<ReorderColumn*()> column;
    std::function<const std::vector<Device>&()> devices;
  };
  const std::vector<Case> cases{
      {"all", all.get(), [&] { return all->rows(); }, [&] { return all->rowColumn(); },
       [&]() -> const std::vector<Device>& { return all->devices(); }},
      {"groups", groups.get(), [&] { return groups->groups()[0]->rows(); },
       [&] { return groups->groups()[0]->rowColumn(); },
       [&]() -> const std::vector<Device>& { return groups->groups()[0]->devices(); }},
  };
  // 600 high: 40 of header, 14 rows of 42 at most in view, two more above and below.
  constexpr std::size_t kAtMost = 19;
  for (const Case& c : cases) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.devices().size() == 300; }, 20000)) << c.name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.rows().empty(); }, 20000)) << c.name;
    EXPECT_EQ(c.column()->rowCount(), 300) << c.name;
    EXPECT_EQ(c.column()->height(), 300 * DevicesItem::rowHeight) << c.name;
    EXPECT_LE(c.rows().size(), kAtMost) << c.name;
    EXPECT_EQ(std::size_t(c.page->findChildren<DevicesItem*>().size()), c.rows().size()) << c.name;
    EXPECT_EQ(c.rows().front()->device().id, c.devices().front().id) << c.name;

    scrollTo(c.page, -1);
    const std::vector<DevicesItem*> bottom = c.rows();
    ASSERT_FALSE(bottom.empty()) << c.name;
    EXPECT_LE(bottom.size(), kAtMost) << c.name;
    EXPECT_EQ(bottom.back()->device().id, c.devices().back().id) << c.name;
    EXPECT_EQ(c.column()->row(0), nullptr) << c.name;
    // The rows scrolled away are gone once the event loop has turned.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::size_t(c.page->findChildren<DevicesItem*>().size()) == c.rows().size(); },
        20000))
        << c.name;
    scrollTo(c.page, 0);
  }
}

// A connection change of one phone repaints that row alone; a new name of one phone in the
// table shows in its row while the other rows stay as they were.
TEST_F(DeviceList, OnePhonesChangeUpdatesItsRowAlone) {
  store(many(30));
  RowPaints paints;
  auto page = shown(std::make_unique<DevicesTreeAll>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rows().size() >= 10; }, 20000));
  const std::vector<DevicesItem*> before = page->rows();
  // The first ten rows (in the view) have had their first paint.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (std::size_t i = 0; i < 10; ++i) {
          if (!paints.byId.contains(*before[i]->device().id)) return false;
        }
        return true;
      },
      20000));
  // The layouts settle (the scroll bar appears, the rows take their width) and paint again.
  for (int turn = 0; turn < 5; ++turn) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  paints.byId.clear();
  DevicesItem* changed = before[3];
  const QString id = *changed->device().id;

  manager().onControllerVisible(id, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.byId.value(id) > 0; }, 20000));
  EXPECT_EQ(changed->dotColor(), CloudPhoneState::streaming.color());
  EXPECT_EQ(paints.byId.size(), 1) << paints.byId.keys().join(',').toStdString();

  Device renamed = changed->device();
  renamed.name = "renamed";
  std::vector<SqlWrite> writes{Global::database().devices.update(renamed)};
  test_support::runTask(Global::database().batch(std::move(writes)));
  const auto shownName = [&] {
    for (DevicesItem* row : page->rows()) {
      if (row->device().id == id) return row->device().name.value_or("");
    }
    return QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownName() == "renamed"; }, 20000));
  std::vector<DevicesItem*> after = page->rows();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
  EXPECT_NE(after[3], before[3]);
}

// A phone placed in the control area keeps its tick when its row leaves the view and is built
// again, on both pages; so does one ticked by a click on its row far down the list.
TEST_F(DeviceList, TicksSurviveScrolling) {
  store(many(200));
  placeQuietly({phone("5")});
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  auto all = shown(std::make_unique<DevicesTreeAll>(providers.container));
  auto groups = shown(std::make_unique<DevicesTreeGroup>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->groups().size() == 1; }, 20000));
  groups->groups()[0]->tapTitle();
  const auto rowsOf = [&](QWidget* page) {
    return page == all.get() ? all->rows() : groups->groups()[0]->rows();
  };
  const auto ticked = [&](QWidget* page) {
    QStringList ids;
    for (DevicesItem* row : rowsOf(page)) {
      if (row->isTicked() && row->tickBox()->state() == TickState::all) ids << *row->device().id;
    }
    return ids;
  };
  const auto hasRow = [&](QWidget* page, const QString& id) {
    for (DevicesItem* row : rowsOf(page)) {
      if (*row->device().id == id) return true;
    }
    return false;
  };
  for (QWidget* page : {static_cast<QWidget*>(all.get()), static_cast<QWidget*>(groups.get())}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRow(page, "5"); }, 20000));
    EXPECT_EQ(ticked(page), QStringList({"5"}));
    scrollTo(page, -1);
    EXPECT_FALSE(hasRow(page, "5"));
    EXPECT_TRUE(ticked(page).isEmpty());
    scrollTo(page, 0);
    EXPECT_EQ(ticked(page), QStringList({"5"}));
  }

  // A click on a row at the bottom of the all page, then away and back.
  scrollTo(all.get(), -1);
  DevicesItem* last = all->rows().back();
  const QString lastId = *last->device().id;
  click(last, {150, 20});
  waitOutDoubleClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().contains(lastId); }, 20000));
  scrollTo(all.get(), 0);
  EXPECT_FALSE(hasRow(all.get(), lastId));
  scrollTo(all.get(), -1);
  EXPECT_TRUE(ticked(all.get()).contains(lastId));
}

TEST_F(DeviceList, AllPageBoxTakesEveryListedPhoneOutThenPlacesThemAll) {
  store({phone("1"), phone("2"), phone("3")});
  placeQuietly({phone("2")});
  auto page = shown(std::make_unique<DevicesTreeAll>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rows().size() == 3; }, 30000));
  EXPECT_EQ(page->countText(), "全部云手机(3)");
  EXPECT_EQ(page->tickBox()->state(), TickState::partial);
  // The stored resolution's canvas size went to the runner once.
  bool canvas = false;
  for (const auto& call : runner.calls) {
    if (call.method == "SetInitCanvasSize") {
      canvas =
          valueOf(call.arguments, "width") == "720" && valueOf(call.arguments, "height") == "1280";
    }
  }
  EXPECT_TRUE(canvas);

  click(page->tickBox());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().isEmpty(); }, 30000));
  EXPECT_EQ(page->tickBox()->state(), TickState::none);
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  click(page->tickBox());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().size() == 3; }, 30000));
  EXPECT_EQ(page->tickBox()->state(), TickState::all);

  // Not the group orders here.
  for (const SortItem& item : page->sortChoices()) EXPECT_NE(item.sortField, "grpName");
  EXPECT_EQ(page->sortChoices().size(), 6u);
}

TEST_F(DeviceList, AllPageDragsRowsOnlyInTheCustomOrderAndOffersToSaveIt) {
  Device one = phone("1"), two = phone("2"), three = phone("3");
  one.sort = 1;
  two.sort = 2;
  three.sort = 3;
  store({one, two, three});
  auto page = shown(std::make_unique<DevicesTreeAll>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rows().size() == 3; }, 30000));
  EXPECT_EQ(page->rowColumn()->handle(0), nullptr);
  EXPECT_FALSE(page->showsSaveOrder());

  data().sortDeviceList(0, QStringLiteral("sort"), QStringLiteral("ASC"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rowColumn()->handle(0) != nullptr; }, 30000));
  EXPECT_EQ(idsOf(page->rows()), QStringList({"1", "2", "3"}));
  ReorderColumn* column = page->rowColumn();
  test_support::postedEventsHandled();  // laid out
  drag(column, column->handle(0), column->height() - 2);
  EXPECT_TRUE(page->showsSaveOrder());
  EXPECT_TRUE(data().state().deviceReordered);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return idsOf(page->rows()) == QStringList({"2", "3", "1"});
      },
      30000));
}

// Both pages live while the other tab shows: each one's rows follow the current tab's sort, and
// only rows in its own tab's custom order have handles, so a drop saves only the order shown.
TEST_F(DeviceList, PagesFollowTheCurrentTabAndDragOnlyTheOrderTheyShow) {
  // One name for all (the search's own order ties), by the closing order (end time) 3, 2, 1.
  Device one = phone("1"), two = phone("2"), three = phone("3");
  one.name = two.name = three.name = "phone";
  one.sort = 1;
  two.sort = 2;
  three.sort = 3;
  one.endTime = "2025-03-03 00:00:00";
  two.endTime = "2025-03-02 00:00:00";
  three.endTime = "2025-03-01 00:00:00";
  store({one, two, three});
  auto all = shown(std::make_unique<DevicesTreeAll>(providers.container));
  auto groups = shown(std::make_unique<DevicesTreeGroup>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->groups().size() == 1; }, 20000));
  groups->groups()[0]->tapTitle();  // stays open through the page's rebuilds

  // The rows a page shows and whether they have handles; empty while not all three are there.
  const auto allPage = [&]() -> std::pair<QStringList, bool> {
    if (all->rows().size() != 3) return {};
    return {idsOf(all->rows()), all->rowColumn()->handle(0) != nullptr};
  };
  const auto groupPage = [&]() -> std::pair<QStringList, bool> {
    const auto items = groups->groups();
    if (items.size() != 1 || items[0]->rows().size() != 3) return {};
    return {idsOf(items[0]->rows()), items[0]->rowColumn()->handle(0) != nullptr};
  };
  struct Case {
    const char* name;
    int tab;  // the page's own tab
    std::function<std::pair<QStringList, bool>()> page;
    std::function<ReorderColumn*()> column;
    QStringList custom, dropped;
  };
  const std::vector<Case> cases{
      {"all", 0, allPage, [&] { return all->rowColumn(); }, {"1", "2", "3"}, {"2", "3", "1"}},
      {"groups",
       1,
       groupPage,
       [&] { return groups->groups()[0]->rowColumn(); },
       {"2", "3", "1"},
       {"3", "1", "2"}},
  };
  const QStringList other{"3", "2", "1"};
  for (const Case& c : cases) {
    const int otherTab = 1 - c.tab;
    data().sortDeviceList(otherTab, QString(), QString());
    data().sortDeviceList(c.tab, QStringLiteral("sort"), QStringLiteral("ASC"));
    test_support::runTask(data().filterDevices(""));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return c.page() == std::pair{c.custom, true};
        },
        20000))
        << c.name << ": " << c.page().first.join(',').toStdString();

    // The other tab and a search: the other tab's order, nothing to drag.
    data().sortDeviceList(otherTab);
    test_support::runTask(data().filterDevices("phone"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return c.page() == std::pair{other, false};
        },
        20000))
        << c.name << ": " << c.page().first.join(',').toStdString() << " " << c.page().second;

    // Back on its own tab: its custom order again, and a drag saves that order.
    data().sortDeviceList(c.tab);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return c.page() == std::pair{c.custom, true};
        },
        20000))
        << c.name << ": " << c.page().first.join(',').toStdString() << " " << c.page().second;
    test_support::postedEventsHandled();  // laid out
    ReorderColumn* column = c.column();
    drag(column, column->handle(0), column->height() - 2);
    EXPECT_TRUE(data().state().deviceReordered) << c.name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.page().first == c.dropped; }, 20000))
        << c.name << ": " << c.page().first.join(',').toStdString();
  }
}

TEST_F(DeviceList, SearchWithoutMatchShowsOnlyTheMessageOnBothPages) {
  store({phone("1")});
  auto all = shown(std::make_unique<DevicesTreeAll>(providers.container));
  auto groups = shown(std::make_unique<DevicesTreeGroup>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return all->rows().size() == 1; }, 30000));
  test_support::runTask(data().filterDevices("zz<i>"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !all->notFoundText().isEmpty(); }, 30000));
  EXPECT_TRUE(all->notFoundText().startsWith("未找到名称为“zz<i>”的云手机"));
  EXPECT_TRUE(all->notFoundText().endsWith("您可修改或者缩短搜索词重新搜索"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->notFoundText().isEmpty(); }, 30000));
  EXPECT_TRUE(groups->notFoundText().endsWith("您可修改或缩短搜索词重新搜索"));

  test_support::runTask(data().filterDevices(""));
  EXPECT_TRUE(QTest::qWaitFor([&] { return all->rows().size() == 1; }, 30000));
  EXPECT_TRUE(all->notFoundText().isEmpty());
}

TEST_F(DeviceList, GroupsPageMenusHandlesCopyAndTheDefaultGroupsPlace) {
  Device a = phone("11", "2"), b = phone("12", "2"), c = phone("13", "2");
  b.name = "other";
  store({a, b, c});
  AppDatabase& database = Global::database();
  DeviceGroup ordinary = group("2", "二组*内部");
  ordinary.isDefault = 1;
  DeviceGroup empty = group("3", "空组");
  empty.isDefault = 1;
  std::vector<SqlWrite> writes{database.deviceGroups.insert(ordinary),
                               database.deviceGroups.insert(empty)};
  test_support::runTask(database.batch(std::move(writes)));
  data().sortDeviceList(1, QStringLiteral("sort"), QStringLiteral("ASC"));
  test_support::runTask(data().filterDevices("phone"));  // hides "other"

  auto page = shown(std::make_unique<DevicesTreeGroup>(providers.container));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->groups().size() == 3; }, 30000));
  std::vector<DevicesGroupItem*> items = page->groups();
  ASSERT_TRUE(items[0]->isDefaultGroup());
  EXPECT_EQ(items[0]->dragHandle(), nullptr);
  EXPECT_EQ(entries(items[0]->buildMenu()), QStringList({"批量复制ID"}));
  DevicesGroupItem* second = items[1]->groupId() == "2" ? items[1] : items[2];
  DevicesGroupItem* third = second == items[1] ? items[2] : items[1];
  EXPECT_EQ(second->title(), "二组 (2)");
  EXPECT_NE(second->dragHandle(), nullptr);
  EXPECT_EQ(entries(second->buildMenu()), QStringList({"删除分组", "修改分组名称", "批量复制ID"}));
  EXPECT_EQ(third->countColor(), QColor::fromRgba(0xFFC5C5C5));
  EXPECT_FALSE(third->tickBox()->available());

  // Each copy completes once its notice has gone (on the test's clock).
  QApplication::clipboard()->setText("kept");
  auto copying = second->copyIds();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() != "kept"; }, 30000));
  QStringList copied = QApplication::clipboard()->text().split(' ');
  copied.sort();
  EXPECT_EQ(copied, QStringList({"11", "12", "13"}));
  EXPECT_EQ(notice(), "已复制3台云手机ID");
  clock.advance(5s);
  test_support::runTask(std::move(copying));
  QApplication::clipboard()->setText("kept");
  auto copyingEmpty = third->copyIds();
  EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == "当前组无设备"; }, 30000))
      << notice().toStdString();
  clock.advance(5s);
  test_support::runTask(std::move(copyingEmpty));
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");

  // The group's box places only its listed phones not yet placed ("other" is hidden).
  placeQuietly({b});
  service.reply("POST", kBatchToken, Reply::envelope(200, Json::array()));
  EXPECT_EQ(second->tickBox()->state(), TickState::none);
  click(second->tickBox());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel().size() == 3; }, 30000));
  EXPECT_EQ(panel(), QStringList({"12", "11", "13"}));

  // Onto the default group's place: nothing moves.
  page->dropGroup(2, 0);
  EXPECT_FALSE(data().state().groupReordered);
  page->dropGroup(2, 1);
  EXPECT_TRUE(data().state().groupReordered);
  EXPECT_TRUE(page->showsSaveOrder());
}

TEST_F(DeviceList, ExpiryLinesCountPhonesByWholeDaysLeftWhileHovered) {
  const std::vector<Device> expiring = {ending("1", 0.5), ending("2", 1.5), ending("3", 1.9),
                                        ending("4", -1),  ending("5", 10),  phone("6")};
  std::vector<Device> withoutTimes = expiring;
  withoutTimes[5].now.reset();
  const std::array<int, 7> buckets = expiryBuckets(withoutTimes);
  EXPECT_EQ(buckets, (std::array<int, 7>{2, 2, 0, 0, 0, 0, 0}));

  DevicesTreeExpire panel(providers.container, withoutTimes);
  panel.show();
  const auto send = [&](QEvent::Type type) {
    if (type == QEvent::Enter) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(panel.warningBar(), &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(panel.warningBar(), &leave);
    }
  };
  send(QEvent::Enter);
  EXPECT_TRUE(panel.dayLines().isEmpty());
  clock.advance(200ms);
  EXPECT_EQ(panel.dayLines(), QStringList({"到期时间小于1天:  2台", "到期时间小于2天:  2台"}));
  send(QEvent::Leave);
  clock.advance(200ms);
  EXPECT_TRUE(panel.dayLines().isEmpty());
  // A quick pass: shown and hidden again once both waits are over.
  send(QEvent::Enter);
  clock.advance(100ms);
  send(QEvent::Leave);
  clock.advance(300ms);
  EXPECT_TRUE(panel.dayLines().isEmpty());

  auto* renew = panel.warningBar()->findChild<QPushButton*>();
  ASSERT_NE(renew, nullptr);
  renew->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return purchasePages.contains("renew"); }, 30000));
}

TEST_F(DeviceList, ColumnFiltersOnceAfterTypingAndSwitchesTabsOnlyForALoggedInUser) {
  store({phone("1")});
  auto column = shown(std::make_unique<DevicesLeftList>(providers.container));
  QStringList keywords;
  Subscription counting = data().listen([&](const DeviceDataState& state) {
    if (keywords.isEmpty() || keywords.last() != state.searchKeyword) {
      keywords << state.searchKeyword;
    }
  });
  auto* input = column->searchField()->findChild<QLineEdit*>();
  ASSERT_NE(input, nullptr);
  for (const char* typed : {"a", "b", "c"}) {
    QTest::keyClicks(input, typed);
    clock.advance(100ms);
  }
  EXPECT_EQ(data().state().searchKeyword, "");
  clock.advance(500ms);
  EXPECT_TRUE(QTest::qWaitFor([&] { return data().state().searchKeyword == "abc"; }, 30000));
  EXPECT_EQ(keywords, QStringList({"abc"}));

  // Without a user a tap opens the login dialog and keeps the tab.
  column->tapTab(1);
  clock.advance(300ms);
  EXPECT_EQ(column->currentTab(), 0);
  EXPECT_TRUE(dialogs.calls.contains("show loginDialog"));

  logIn();
  column->tapTab(1);
  clock.advance(100ms);
  column->tapTab(0);
  clock.advance(300ms);
  EXPECT_EQ(column->currentTab(), 0);
  column->tapTab(1);
  clock.advance(300ms);
  EXPECT_EQ(column->currentTab(), 1);
  EXPECT_EQ(column->tabStrip()->selectedIndex(), 1);
  EXPECT_EQ(data().state().deviceTabIndex, 1);

  EXPECT_FALSE(column->isWideLayout());
  providers.container.read<UserDataNotifier>().expandDeviceList(true);
  EXPECT_TRUE(column->isWideLayout());
}

}  // namespace
}  // namespace device_state_test
