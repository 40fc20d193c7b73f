// A quarter of two hundred previews drop at once (the simulator cuts their links), on each of
// the two client stacks. The streaming player reconnects by itself (and retries a first link
// that a busy machine answers late): with no call of the test each of the fifty pods sees a new
// link and each phone streams again on its own texture, none is ever reported lost. The
// service's own stack reports each of the fifty lost and nothing comes back unasked; the user's
// refresh, made as the device list's widgets make it (the preview ended for a reconnect, then
// started again with the phone's record), brings all fifty back, each on a new texture. Either
// way the hundred and fifty others report nothing and the runner keeps answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/textures/texture_registrar.h"
#include "figures.h"
#include "link_drop.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

// Whether the pod journaled the end of a link and then a new link that it accepted (the hello
// of either stack).
bool linkedAgain(const std::vector<Json>& journal, const std::string& pod) {
  bool ended = false;
  for (const Json& entry : journal) {
    if (entry.value("pod", "") != pod) continue;
    if (entry.value("closed", false)) {
      ended = true;
    } else if (ended && !entry.contains("refused") &&
               (entry.value("op", Json()) == "start" || entry.value("op", Json()) == 0)) {
      return true;
    }
  }
  return false;
}

EncodableValue IdList(const std::vector<std::string>& ids) {
  EncodableList list;
  for (const std::string& id : ids) list.emplace_back(id);
  return EncodableValue(std::move(list));
}

struct Stack {
  const char* name;
  const char* supplier;
  bool reconnectsByItself;  // else the user refreshes the phones it reports lost
};

void PrintTo(const Stack& stack, std::ostream* out) { *out << stack.name; }

class LinkDropAtScale : public testing::TestWithParam<Stack> {};

TEST_P(LinkDropAtScale, FiftyOfTwoHundredPreviewsDropAtOnceAndAllFiftyComeBack) {
  const Stack& stack = GetParam();
  fault_test::Figures figures{std::string("50 of 200 pod links dropped at once, ") + stack.name, 0,
                              0, 0, "sessions"};
  std::vector<Phone> phones;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    phones.push_back({"dev-" + n, "p" + n, "secret-" + n, "Phone " + n, "C-" + n, stack.supplier});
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
  // Lost: the dropped phones not seen streaming again (events since the drops).
  const auto notBack = [&] {
    const std::set<std::string> streaming = DevicesWithStatus(app, 2);
    return std::count_if(droppedIds.begin(), droppedIds.end(),
                         [&](const std::string& id) { return !streaming.contains(id); });
  };
  for (int i = 0; i < 200; i += 4) {
    const int status = podsim.ctl({"drop", phones[i].pod});
    if (status == 0) {
      dropped.push_back(phones[i]);
      droppedIds.insert(phones[i].id);
      textures[phones[i].id] = SessionOf(phones[i].id)->texture_id();
      ++figures.injected;
      figures.lost = notBack();
    }
    ASSERT_EQ(status, 0);
  }

  if (stack.reconnectsByItself) {
    // Nothing is called: the player's reconnections alone bring the phones back.
    EXPECT_TRUE(
        WaitUntil([&] { return DevicesWithStatus(app, 2).size() >= droppedIds.size(); }, 300000ms))
        << "back: " << DevicesWithStatus(app, 2).size();
    EXPECT_EQ(DevicesWithStatus(app, -4), std::set<std::string>{}) << "no phone was lost";
  } else {
    // Each dropped phone is reported lost, and none comes back before the user asks.
    EXPECT_TRUE(
        WaitUntil([&] { return DevicesWithStatus(app, -4).size() >= droppedIds.size(); }, 300000ms))
        << "reported lost: " << DevicesWithStatus(app, -4).size();
    EXPECT_EQ(DevicesWithStatus(app, -4), droppedIds) << "exactly the dropped phones were lost";
    // Nothing comes back until the user asks: from the drops to the moment the user acts, after
    // two seconds' frames of a phone that was not dropped (time for any return of their own),
    // no dropped phone reported streaming and no dropped pod saw a new link.
    const Phone& kept = phones[1];
    EXPECT_TRUE(SessionOf(kept.id) != nullptr && WaitForMoreFrames(*SessionOf(kept.id), 16))
        << "the phone that was not dropped stopped streaming";
    EXPECT_EQ(DevicesWithStatus(app, 2), std::set<std::string>{}) << "back with nobody asking";
    const std::vector<Json> beforeAsking = podsim.journal();
    for (const Phone& phone : dropped) {
      EXPECT_FALSE(linkedAgain(beforeAsking, phone.pod)) << phone.pod << " linked unasked";
    }
    // The user's refresh of the lost phones, as the device list sends it: each preview ended
    // for a reconnect, then the sync group and the previews of their records.
    EncodableList again;
    for (const Phone& phone : dropped) {
      EXPECT_EQ(app.Call("EndPreview",
                         Map({{"ids", IdList({phone.id})}, {"reconnect", EncodableValue(true)}}),
                         300000ms)
                    .kind,
                engine::MethodReply::Kind::kSuccess);
      again.push_back(PodRecordOf(podsim, phone));
    }
    EXPECT_EQ(app.Call("UpdateSyncInfo", Map({{"ids", Texts({})}}), 300000ms).kind,
              engine::MethodReply::Kind::kSuccess);
    EXPECT_EQ(app.Call("StartPreview", std::move(again), 300000ms).kind,
              engine::MethodReply::Kind::kSuccess);
    EXPECT_TRUE(
        WaitUntil([&] { return DevicesWithStatus(app, 2).size() >= droppedIds.size(); }, 300000ms))
        << "back: " << DevicesWithStatus(app, 2).size();
  }
  figures.lost = notBack();
  EXPECT_EQ(DevicesWithStatus(app, 2), droppedIds) << "exactly the dropped phones came back";
  EXPECT_EQ(app.Call("UpdateSyncInfo", Map({{"ids", Texts({})}}), 300000ms).kind,
            engine::MethodReply::Kind::kSuccess);

  // Each came back over a new link, on its texture (the player's: the one it had; a refreshed
  // connection's: one of its own), and its tile gets new frames.
  std::map<std::int64_t, int> frames;
  std::vector<std::uint64_t> listeners;
  std::map<std::string, std::int64_t> current;
  for (const Phone& phone : dropped) {
    brix_item* session = SessionOf(phone.id);
    if (session == nullptr) continue;
    const std::int64_t texture = session->texture_id();
    if ((texture == textures[phone.id]) != stack.reconnectsByItself) {
      ADD_FAILURE() << phone.id << " streams on texture " << texture << ", before the drop "
                    << textures[phone.id];
      continue;
    }
    current[phone.id] = texture;
    frames[texture] = 0;
    listeners.push_back(
        app.textures().AddFrameListener(texture, [&frames, texture] { ++frames[texture]; }));
  }
  const std::vector<Json> journal = podsim.journal();
  for (const Phone& phone : dropped) {
    const bool linked = linkedAgain(journal, phone.pod);
    EXPECT_TRUE(linked) << phone.pod << " saw no new link";
    const auto found = current.find(phone.id);
    if (found == current.end()) continue;
    const std::int64_t texture = found->second;
    const auto painted = [&] { return frames[texture] > 0; };
    if (linked && WaitUntil(painted, 300000ms)) ++figures.survived;
  }
  for (const std::uint64_t listener : listeners) app.textures().RemoveFrameListener(listener);
  EXPECT_EQ(figures.survived, figures.injected);
  figures.report();
}

INSTANTIATE_TEST_SUITE_P(BothStacks, LinkDropAtScale,
                         testing::Values(Stack{"streaming player", "baiduyun", true},
                                         Stack{"service's own stack, refreshed by the user",
                                               "lumoyun", false}),
                         [](const testing::TestParamInfo<Stack>& info) {
                           return std::string(info.param.reconnectsByItself ? "Player"
                                                                            : "ServiceStack");
                         });

}  // namespace
}  // namespace sessions_test
