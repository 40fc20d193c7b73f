// The service goes away while the device page is open, under the application as it ships (the
// road world: data/app.so, the runner, the demo service behind a relay, the pod simulator). The
// page's refresh meets it gone after the groups came and before the phones did: the page shows
// the failure notice, the window keeps turning, the rows, ticks and previews stay as they were,
// "cache.dll" keeps every row of its device tables as they were, and once the service is back
// the same refresh reaches it, ends without a failure and stores the new answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "database_file.h"
#include "e2e_ui.h"
#include "e2e_world.h"
#include "figures.h"
#include "outage_proxy.h"

namespace e2e {
namespace {

using fault_test::OutageProxy;

const QString kSyncFailed = QStringLiteral("获取云机数据失败");
const std::string kGroupList = "/api/mobileGroup/list";
const std::string kPhoneList = "/api/userProduct/rewShiftList";
const QStringList kLivePhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};

// The relay the application reaches the demo service through; made as the world starts.
std::optional<OutageProxy> g_relay;

// Every row of a table as a reader of the file finds it, each row's columns joined, in id order.
QStringList tableRows(const QString& file, const char* table, const char* columns = "*") {
  const std::string sql = std::string("SELECT ") + columns + " FROM " + table + " ORDER BY id";
  return database_file::queryRows(file, sql).value_or(
      QStringList{QStringLiteral("<no table %1>").arg(table)});
}

// The rows only one of the lists holds, for a failure's message.
std::string difference(const QStringList& before, const QStringList& after) {
  QStringList lines;
  for (const QString& row : before) {
    if (!after.contains(row)) lines << "- " + row;
  }
  for (const QString& row : after) {
    if (!before.contains(row)) lines << "+ " + row;
  }
  return lines.join('\n').toStdString();
}

// The texts of the shown overlays of a kind (their painted message is their accessible name).
QStringList shownTexts(const char* className) {
  QStringList texts;
  for (QWidget* widget : ui::shown(className)) texts << widget->accessibleName();
  return texts;
}
bool failureShown() { return shownTexts("VarnoNotifyWidget").contains(kSyncFailed); }
bool loadingShown() { return !ui::shown("VarnoLoadingWidget").isEmpty(); }

// Counts the turns of the GUI thread's event loop while it lives: a queued call that queues
// itself again, run once a turn. (A zero-interval timer is no such count: it fires only when
// nothing else is ready, and six streaming previews keep something ready on a busy machine.)
class LoopTurns {
 public:
  LoopTurns() { next(_state); }
  ~LoopTurns() { _state->counting = false; }
  LoopTurns(const LoopTurns&) = delete;
  LoopTurns& operator=(const LoopTurns&) = delete;
  int turns() const { return _state->turns; }

 private:
  struct State {
    int turns = 0;
    bool counting = true;
  };
  // The last call, queued after the count ended, holds the state until it has run.
  static void next(std::shared_ptr<State> state) {
    QMetaObject::invokeMethod(
        qApp,
        [state] {
          if (!state->counting) return;
          ++state->turns;
          next(state);
        },
        Qt::QueuedConnection);
  }
  std::shared_ptr<State> _state = std::make_shared<State>();
};

// What the device page shows: the groups and the phone rows of the left list with their tick
// boxes as painted, the tiles' previews and the footer's count of ticked tiles.
struct PageView {
  QStringList rows;
  QList<QImage> ticks;
  QList<qint64> previews;
  int selected = -1;
  bool operator==(const PageView&) const = default;
};

PageView pageView() {
  PageView view;
  for (const QString& group : ui::groupNames()) {
    view.rows << group;
    view.ticks << ui::picture(ui::tickBoxOf(ui::groupItem(group)));
  }
  for (QWidget* row : ui::phoneRows()) {
    QWidget* label = ui::shown("FittedNameLabel", row).value(0);
    QWidget* box = ui::tickBoxOf(row);
    view.rows << (label ? label->toolTip() : QString());
    view.ticks << (box ? ui::picture(box) : QImage());
  }
  for (QWidget* tile : ui::tiles()) view.previews << ui::tileTexture(tile);
  std::sort(view.previews.begin(), view.previews.end());
  view.selected = ui::selectedCount();
  return view;
}

// Each row's tick box as painted, by the row's name: the page whatever the rows' order.
QMap<QString, QImage> ticksByRow(const PageView& view) {
  QMap<QString, QImage> ticks;
  for (qsizetype i = 0; i < view.rows.size(); ++i) ticks.insert(view.rows[i], view.ticks.value(i));
  return ticks;
}

QWidget* refreshButton() {
  QWidget* list = ui::waitForShown("DevicesLeftList");
  for (QWidget* button : ui::shown("QPushButton", list)) {
    if (button->toolTip() == QStringLiteral("刷新")) return button;
  }
  return nullptr;
}

class DevicePageOutage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    World::setServiceFront([](std::uint16_t servicePort) {
      g_relay.emplace(servicePort);
      return g_relay->port();
    });
  }
  static void TearDownTestSuite() {
    World::stop();
    g_relay.reset();
  }
};

TEST_F(DevicePageOutage, ServiceGoneDuringARefreshKeepsThePageAndTablesAndTheNextRefreshWorks) {
  fault_test::Figures figures{"service stops while the device page is open", 0, 0, 0, "rows"};
  World& world = World::get();
  ASSERT_TRUE(g_relay.has_value());
  OutageProxy& relay = *g_relay;

  // Logged in, a group's phones placed, streaming and ticked in the control area, the group open
  // in the list.
  ASSERT_TRUE(ui::logInAndPlaceGroup(kDemoAccount, QStringLiteral("直播")));
  ASSERT_TRUE(world.waitForStreaming(kLivePhones)) << "the group's previews never streamed";
  ASSERT_TRUE(ui::waitFor([] { return ui::tiles().size() == kLivePhones.size(); }));
  ASSERT_TRUE(ui::selectAllPlaced());
  ASSERT_EQ(ui::joined(ui::sorted(ui::phonesOfGroup(QStringLiteral("直播")))),
            ui::joined(kLivePhones));
  ASSERT_TRUE(ui::waitFor([] { return !loadingShown() && !failureShown(); }));

  const QString cache = world.appFolder() + QStringLiteral("/cache.dll");
  const QStringList groups = tableRows(cache, "device_groups");
  const QStringList phones = tableRows(cache, "devices");
  ASSERT_GE(phones.size(), kLivePhones.size());
  ASSERT_FALSE(groups.isEmpty());
  const QStringList groupIds = tableRows(cache, "device_groups", "id");
  const QStringList phoneIds = tableRows(cache, "devices", "id");
  // Every phone row carries the time of the answer that brought it.
  const QString answeredAt = tableRows(cache, "devices", "max(now)").value(0);
  const PageView before = pageView();
  QWidget* refresh = refreshButton();
  ASSERT_NE(refresh, nullptr) << "no refresh button on the device list";

  // The service vanishes as the refresh asks for the phones, the groups having come.
  const int groupAsks = relay.delivered(kGroupList);
  const int phoneAsks = relay.delivered(kPhoneList);
  relay.cutOn(kPhoneList);
  ++figures.injected;
  std::optional<LoopTurns> heartbeat(std::in_place);
  const int beatsBefore = heartbeat->turns();
  ui::click(refresh);
  const bool told = ui::waitFor(failureShown);
  const int beatsAtFailure = heartbeat->turns();
  EXPECT_TRUE(told) << "no failure notice: " << ui::joined(shownTexts("VarnoNotifyWidget"));
  EXPECT_TRUE(ui::waitFor([] { return !loadingShown(); })) << "the loading overlay stayed";
  heartbeat.reset();

  EXPECT_EQ(relay.outages(), 1);
  EXPECT_EQ(relay.delivered(kGroupList), groupAsks + 1) << "the refresh never asked for groups";
  EXPECT_EQ(relay.delivered(kPhoneList), phoneAsks) << "the phones' request reached the service";
  EXPECT_GT(beatsAtFailure, beatsBefore) << "the event loop stood still while the refresh waited";
  const PageView during = pageView();
  EXPECT_TRUE(during.rows == before.rows) << difference(before.rows, during.rows);
  EXPECT_TRUE(during.ticks == before.ticks) << "a tick box changed";
  EXPECT_EQ(during.previews, before.previews);
  EXPECT_EQ(during.selected, before.selected);
  EXPECT_TRUE(world.waitForStreaming(kLivePhones));
  const QStringList groupsAfter = tableRows(cache, "device_groups");
  const QStringList phonesAfter = tableRows(cache, "devices");
  EXPECT_TRUE(groupsAfter == groups) << "the group rows changed under a failed refresh:\n"
                                     << difference(groups, groupsAfter);
  EXPECT_TRUE(phonesAfter == phones) << "the phone rows changed under a failed refresh:\n"
                                     << difference(phones, phonesAfter);
  // Rows lost: the ids of either table that a reader no longer finds.
  for (const char* table : {"device_groups", "devices"}) {
    const QStringList idsAfter = tableRows(cache, table, "id");
    for (const QString& id : table == std::string("devices") ? phoneIds : groupIds) {
      figures.lost += !idsAfter.contains(id);
    }
  }
  const bool clean = told && during == before && groupsAfter == groups && phonesAfter == phones &&
                     beatsAtFailure > beatsBefore;

  // The service is back: once the notice has gone, the same refresh reaches it and ends cleanly.
  relay.restore();
  ASSERT_TRUE(ui::waitFor([] { return !failureShown(); })) << "the failure notice never left";
  ui::click(refresh);
  EXPECT_TRUE(ui::waitFor([&] {
    return relay.delivered(kPhoneList) > phoneAsks && !loadingShown();
  })) << "the refresh after the outage never reached the service";
  EXPECT_EQ(relay.delivered(kGroupList), groupAsks + 2);
  EXPECT_FALSE(failureShown());
  const PageView after = pageView();
  EXPECT_TRUE(ui::sorted(after.rows) == ui::sorted(before.rows))
      << difference(before.rows, after.rows);
  EXPECT_TRUE(ticksByRow(after) == ticksByRow(before)) << "a tick box changed";
  EXPECT_EQ(after.previews, before.previews);
  EXPECT_EQ(after.selected, before.selected);
  // The tables hold the new answer: the same groups and phones, every phone row of its time.
  EXPECT_EQ(ui::joined(tableRows(cache, "device_groups", "id")), ui::joined(groupIds));
  EXPECT_EQ(ui::joined(tableRows(cache, "devices", "id")), ui::joined(phoneIds));
  const QString refreshedAt = tableRows(cache, "devices", "min(now)").value(0);
  EXPECT_GT(refreshedAt, answeredAt)
      << "the phone rows are not the new answer's: " << refreshedAt.toStdString();
  // The failed refresh was told, the page and the tables kept, and the next refresh works.
  if (clean && !failureShown() && refreshedAt > answeredAt) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

}  // namespace
}  // namespace e2e
