// A quarter of two hundred previews drop at once (the simulator cuts their links). The phones
// stream through the streaming player, which reconnects by itself (and retries a first link that
// a busy machine answers late): with no call of the test each of the fifty pods sees a new link
// and each phone streams again on its own texture, none is ever reported lost, the hundred and
// fifty others report nothing, and the runner keeps answering. The road back of a phone that the
// service's own stack reports lost is the user's, through the application's widgets
// (fault_link_drop_test).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/textures/texture_registrar.h"
#include "figures.h"
#include "link_drop.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

// Whether the pod journaled the end of a link and then a new link of the streaming player.
bool linkedAgain(const std::vector<Json>& journal, const std::string& pod) {
  bool ended = false;
  for (const Json& entry : journal) {
    if (entry.value("pod", "") != pod) continue;
    if (entry.value("closed", false)) {
      ended = true;
    } else if (ended && !entry.contains("refused") && entry.value("op", Json()) == "start") {
      return true;
    }
  }
  return false;
}

TEST(LinkDrop, FiftyOfTwoHundredPreviewsDropAtOnceAndThePlayerBringsAllFiftyBack) {
  fault_test::Figures figures{"50 of 200 pod links dropped at once", 0, 0, 0, "sessions"};
  std::vector<Phone> phones;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    phones.push_back({"dev-" + n, "p" + n, "secret-" + n, "Phone " + n, "C-" + n, "baiduyun"});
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
  std::map<std::string, std::int64_t> textures;
  for (int i = 0; i < 200; i += 4) {
    ASSERT_EQ(podsim.ctl({"drop", phones[i].pod}), 0);
    dropped.push_back(phones[i]);
    droppedIds.insert(phones[i].id);
    textures[phones[i].id] = SessionOf(phones[i].id)->texture_id();
    ++figures.injected;
  }

  // Nothing is called: the player's reconnections alone bring the phones back.
  ASSERT_TRUE(
      WaitUntil([&] { return DevicesWithStatus(app, 2).size() >= droppedIds.size(); }, 300000ms))
      << "back: " << DevicesWithStatus(app, 2).size();
  EXPECT_EQ(DevicesWithStatus(app, 2), droppedIds) << "exactly the dropped phones came back";
  EXPECT_EQ(DevicesWithStatus(app, -4), std::set<std::string>{}) << "no phone was lost";
  EXPECT_EQ(app.Call("UpdateSyncInfo", Map({{"ids", Texts({})}}), 300000ms).kind,
            engine::MethodReply::Kind::kSuccess);

  // Each came back on its own texture over a new link, and its tile gets new frames.
  std::map<std::int64_t, int> frames;
  std::vector<std::uint64_t> listeners;
  for (const Phone& phone : dropped) {
    brix_item* session = SessionOf(phone.id);
    if (session == nullptr || session->texture_id() != textures[phone.id]) {
      ADD_FAILURE() << phone.id << " lost its session or texture";
      continue;
    }
    const std::int64_t texture = session->texture_id();
    frames[texture] = 0;
    listeners.push_back(
        app.textures().AddFrameListener(texture, [&frames, texture] { ++frames[texture]; }));
  }
  const std::vector<Json> journal = podsim.journal();
  for (const Phone& phone : dropped) {
    const auto painted = [&] {
      return frames.count(textures[phone.id]) > 0 && frames[textures[phone.id]] > 0;
    };
    const bool linked = linkedAgain(journal, phone.pod);
    EXPECT_TRUE(linked) << phone.pod << " saw no new link";
    if (linked && WaitUntil(painted, 300000ms)) ++figures.survived;
  }
  for (const std::uint64_t listener : listeners) app.textures().RemoveFrameListener(listener);
  EXPECT_EQ(figures.survived, figures.injected);
  figures.lost = figures.injected - figures.survived;
  figures.report();
}

}  // namespace
}  // namespace sessions_test
