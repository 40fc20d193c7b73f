// A quarter of two hundred previews drop at once (the simulator cuts their links): exactly
// those phones are reported lost and the runner keeps answering; the application's refresh of
// their connections brings all fifty back to streaming while the other hundred and fifty are
// never reported lost.
#include <gtest/gtest.h>

#include <set>

#include "figures.h"
#include "link_drop.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

TEST(LinkDrop, FiftyOfTwoHundredPreviewsDropAtOnceAndAllFiftyComeBack) {
  fault_test::Figures figures{"50 of 200 pod links dropped at once", 0, 0, 0, "sessions"};
  std::vector<Phone> phones;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    phones.push_back({"dev-" + n, "p" + n, "secret-" + n, "Phone " + n, "C-" + n});
  }
  PodsimProcess podsim(PodsOf(phones));
  AppSide app;
  // Two hundred sessions take a while to set up on a busy machine: generous bounds.
  EncodableList records;
  for (const Phone& phone : phones) records.push_back(PodRecordOf(podsim, phone));
  ASSERT_EQ(app.Call("StartPreview", std::move(records), 600000ms).kind,
            engine::MethodReply::Kind::kSuccess);
  ASSERT_TRUE(
      WaitUntil([&] { return DevicesWithStatus(app, 2).size() == phones.size(); }, 600000ms))
      << "streaming: " << DevicesWithStatus(app, 2).size();
  app.ClearEvents();

  std::vector<Phone> dropped;
  std::set<std::string> droppedIds;
  for (int i = 0; i < 200; i += 4) {
    ASSERT_EQ(podsim.ctl({"drop", phones[i].pod}), 0);
    dropped.push_back(phones[i]);
    droppedIds.insert(phones[i].id);
    ++figures.injected;
  }
  ASSERT_TRUE(
      WaitUntil([&] { return DevicesWithStatus(app, -4).size() >= droppedIds.size(); }, 300000ms))
      << "lost: " << DevicesWithStatus(app, -4).size();
  // The runner still answers.
  EXPECT_EQ(app.Call("UpdateSyncInfo", Map({{"ids", Texts({})}}), 300000ms).kind,
            engine::MethodReply::Kind::kSuccess);
  EXPECT_EQ(DevicesWithStatus(app, -4), droppedIds) << "exactly the dropped phones were lost";

  app.ClearEvents();
  Reconnect(app, podsim, dropped);
  ASSERT_TRUE(
      WaitUntil([&] { return DevicesWithStatus(app, 2).size() >= droppedIds.size(); }, 300000ms))
      << "back: " << DevicesWithStatus(app, 2).size();
  EXPECT_EQ(DevicesWithStatus(app, 2), droppedIds) << "exactly the dropped phones came back";
  EXPECT_EQ(DevicesWithStatus(app, -4), std::set<std::string>{}) << "no other phone was lost";
  for (const Phone& phone : dropped) {
    brix_item* session = SessionOf(phone.id);
    if (session != nullptr && session->texture_id() > 0 &&
        WaitUntil([&] { return session->HasPreviewFrame(); })) {
      ++figures.survived;
    }
  }
  EXPECT_EQ(figures.survived, figures.injected);
  figures.lost = figures.injected - figures.survived;
  figures.report();
}

}  // namespace
}  // namespace sessions_test
