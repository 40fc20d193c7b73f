// The operation dialogs' phone picker over a real device database: what its group and overall
// tick boxes tick, which rows it greys out, its search and its click throttle.
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <memory>

#include "commons/widgets/varno_text_field/normal_varno_text_field.h"
#include "device_state_fixture.h"
#include "fake_clock.h"
#include "screen/device/device_expire_confirmation_dialog.h"
#include "screen/device/tree/devices_item_common.h"
#include "screen/device/tree/devices_tree_common.h"
#include "screen/device/tree/devices_tree_common_group.h"
#include "screen/device/tree/tree_tick_box.h"

namespace device_state_test {
namespace {

using namespace std::chrono_literals;

// Tests put phones into the database with store(), open a tree over them and click its widgets.
// What got ticked is read back through ticked() from the tree's state, not from the widgets.
class DevicesTree : public DeviceStates {
 protected:
  // The tree of `type`, shown, once its `groups` entries are there; the first one expanded with
  // its `rows` phones.
  std::unique_ptr<DevicesTreeCommon> open(DeviceTreeType type, std::size_t groups,
                                          std::size_t rows) {
    tree().setDeviceTreeType(type, true);
    auto widget = std::make_unique<DevicesTreeCommon>(providers.container, type);
    widget->resize(300, 500);
    widget->show();
    // Groups arrive asynchronously, hence the wait. With `groups` 0 the condition holds at once,
    // so returning then does not prove that the database has been read; such a caller has to wait
    // for that itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->groups().size() == groups; }, 30000));
    if (groups > 0 && rows > 0) {
      widget->groups()[0]->tapTitle();
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return widget->groups()[0]->rows().size() == rows; }, 30000));
    }
    return widget;
  }

  // A null `at` means the widget's centre. QPoint(0, 0) is null as well, so the top left corner
  // cannot be asked for. Posted events are handled before returning so that the caller can check
  // the outcome right away.
  void click(QWidget* widget, QPoint at = {}) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    test_support::postedEventsHandled();
  }

  // Keeps the order of the selection, so the expected lists depend on order too. Every selected
  // phone needs an id.
  QStringList ticked() {
    QStringList ids;
    for (const Device& device : tree().state().selectedDevices) ids << *device.id;
    return ids;
  }

  // The half second of the click throttle and of the search delay passes only through advance().
  test_support::FakeClock clock;
};

TEST_F(DevicesTree, GroupAndOverallBoxesTickOnlyTransferablePhonesAndThenShowPartlyTicked) {
  Device lentOut = phone("2");
  lentOut.authType = 1;
  store({phone("1"), lentOut, phone("3")});
  auto widget = open(DeviceTreeType::transfer, 1, 3);
  DevicesTreeCommonGroup* group = widget->groups()[0];
  EXPECT_EQ(group->title(), "默认分组 (3)");
  EXPECT_FALSE(group->rows()[1]->tickBox()->available());
  EXPECT_TRUE(group->rows()[0]->tickBox()->available());

  // Phone 2 cannot be transferred, so the box ticks 1 and 3. That is two of three, which leaves
  // both boxes at partial although nothing more can be ticked.
  click(group->tickBox());
  EXPECT_EQ(ticked(), QStringList({"1", "3"}));
  EXPECT_EQ(group->tickBox()->state(), TickState::partial);
  EXPECT_EQ(widget->allTickBox()->state(), TickState::partial);
  EXPECT_TRUE(group->isHighlighted());
  EXPECT_EQ(widget->headerText(), "全选（共3台，已选2台）");
  EXPECT_TRUE(group->rows()[0]->isTicked());

  // From partly ticked the box unticks the group; the overall box ticks what it may.
  click(group->tickBox());
  EXPECT_TRUE(ticked().isEmpty());
  EXPECT_FALSE(group->isHighlighted());
  EXPECT_EQ(widget->allTickBox()->state(), TickState::none);
  click(widget->allTickBox());
  EXPECT_EQ(ticked(), QStringList({"1", "3"}));
}

TEST_F(DevicesTree, RenewalTicksOneCategoryAndGreysOutTheOthers) {
  Device a1 = phone("1"), b2 = phone("2"), a3 = phone("3");
  a1.categoryId = a3.categoryId = "A";
  b2.categoryId = "B";
  store({a1, b2, a3});
  auto widget = open(DeviceTreeType::renewal, 1, 3);
  EXPECT_EQ(widget->allTickBox(), nullptr);
  DevicesTreeCommonGroup* group = widget->groups()[0];
  // With nothing ticked no category is fixed yet, so the phone of category B is still enabled.
  EXPECT_TRUE(group->rows()[1]->isEnabledRow());

  // The group box ticks the phones of category A and passes over phone 2, whose row is then greyed
  // out.
  click(group->tickBox());
  EXPECT_EQ(ticked(), QStringList({"1", "3"}));
  EXPECT_FALSE(group->rows()[1]->isEnabledRow());
  // A greyed out row ignores the click. The clock does not move before the click on the first row,
  // which counts all the same.
  click(group->rows()[1], {150, 16});
  EXPECT_EQ(ticked(), QStringList({"1", "3"}));

  // A click on the row away from its box flips the tick.
  click(group->rows()[0], {150, 16});
  EXPECT_EQ(ticked(), QStringList({"3"}));
}

TEST_F(DevicesTree, ClicksOnOneRowWithinHalfASecondTickOnce) {
  store({phone("1")});
  auto widget = open(DeviceTreeType::authorize, 1, 1);
  DevicesItemCommon* row = widget->groups()[0]->rows()[0];
  click(row, {150, 16});
  // Falls at the same clock time as the first click and is dropped; had it counted, the phone
  // would be unticked again.
  click(row, {150, 16});
  EXPECT_EQ(ticked(), QStringList({"1"}));
  // Exactly 500 ms is already enough for the next click to count.
  clock.advance(500ms);
  click(row, {150, 16});
  EXPECT_TRUE(ticked().isEmpty());
  // The box itself is not throttled.
  click(row->tickBox());
  click(row->tickBox());
  // Two box clicks at one clock time tick and untick; a throttled second click would leave phone 1
  // ticked.
  EXPECT_TRUE(ticked().isEmpty());
}

TEST_F(DevicesTree, SearchWithoutMatchShowsTheKeywordAndAnEmptyGroupHasNoBox) {
  auto empty = open(DeviceTreeType::netdisk, 0, 0);
  databaseRoundTrip();  // the tree's groups have been read
  EXPECT_TRUE(empty->groups().empty());
  EXPECT_TRUE(empty->notFoundText().isEmpty());
  empty.reset();

  store({phone("1")});
  DeviceGroup emptyGroup = group("2", "空组*旧名");
  emptyGroup.isDefault = 1;  // listed after the default group
  std::vector<SqlWrite> writes{Global::database().deviceGroups.insert(emptyGroup)};
  test_support::runTask(Global::database().batch(std::move(writes)));
  auto widget = open(DeviceTreeType::netdisk, 2, 1);
  DevicesTreeCommonGroup* shownEmpty = widget->groups()[1];
  EXPECT_EQ(shownEmpty->title(), "空组 (0)");
  EXPECT_EQ(shownEmpty->countColor(), QColor::fromRgba(0xFFC5C5C5));
  EXPECT_FALSE(shownEmpty->tickBox()->available());

  auto* input = widget->searchField()->findChild<QLineEdit*>();
  ASSERT_NE(input, nullptr);
  QTest::keyClicks(input, "zz<b>");
  // Typing alone changes nothing in the state; the keyword is taken over once 500 ms have passed
  // on the clock.
  EXPECT_EQ(tree().state().searchKeyword, "");
  clock.advance(500ms);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree().state().searchKeyword == "zz<b>"; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !widget->notFoundText().isEmpty(); }, 30000));
  EXPECT_TRUE(widget->notFoundText().startsWith("未找到名称为“zz<b>”的云手机"));
  EXPECT_TRUE(widget->notFoundText().endsWith("您可修改或缩短搜索词重新搜索"));
  EXPECT_TRUE(widget->groups().empty());
  // The header still counts every phone.
  EXPECT_EQ(widget->headerText(), "全选（共1台，已选0台）");

  input->clear();
  QTest::keyClicks(input, "phone");
  clock.advance(500ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return widget->groups().size() == 2; }, 30000));
  EXPECT_TRUE(widget->notFoundText().isEmpty());
}

TEST_F(DevicesTree, RefreshSyncsTheTablesAndRunsTheExpiryCheck) {
  store({phone("1")});
  auto widget = open(DeviceTreeType::transfer, 1, 0);
  QList<QWidget*> checked;
  device_expire_confirmation_dialog::setObserver([&](QWidget* context) { checked << context; });
  // The observer holds a reference to the local `checked`, so it has to be removed however the
  // test ends, a failed ASSERT included.
  const auto noObserver = qScopeGuard([] { device_expire_confirmation_dialog::setObserver({}); });
  QPushButton* refresh = nullptr;
  for (QPushButton* button : widget->findChildren<QPushButton*>()) {
    if (button->text() == "刷新") refresh = button;
  }
  ASSERT_NE(refresh, nullptr);
  click(refresh);
  // The click only starts the refresh; its requests and the closing of the dialog come later, so
  // both are waited for.
  ASSERT_TRUE(bridge_test::eventually([&] { return service.requestCount() > 0; }));
  EXPECT_EQ(service.requests()[0].method + " " + service.requests()[0].target,
            "GET /api/mobileGroup/list");
  EXPECT_EQ(checked, QList<QWidget*>({widget.get()}));
  ASSERT_TRUE(bridge_test::eventually([&] { return dialogs.calls.contains("close"); }));
}

}  // namespace
}  // namespace device_state_test
