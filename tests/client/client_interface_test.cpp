// The library's exports and the dispatch by supplier code, through the test's own copy of the
// interfaces.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "client_fixture.h"

namespace client_test {
namespace {

using namespace std::chrono_literals;

TEST(ClientInterfaceTest, DeletingNullReturnsZeroAndDeletingAClientToo) {
  EXPECT_EQ(delete_IUniBrixClient(nullptr), 0);
  for (const char* code :
       std::vector<const char*>{"lumoyun", "huaweiyun", "baiduyun", "zijieyun", "", nullptr}) {
    IUniBrixClient* client = create_IUniBrixClient(code);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(delete_IUniBrixClient(client), 0);
  }
}

TEST(ClientInterfaceTest, OnlyBaiduyunStoresDisplayModeTwoWithoutAPlayer) {
  struct Case {
    const char* code;
    std::int32_t expected;
  };
  for (const Case& c : {Case{"baiduyun", 2}, Case{"zijieyun", 7}, Case{"Baiduyun", 7},
                        Case{"baiduyun ", 7}, Case{"", 7}, Case{nullptr, 7}}) {
    SCOPED_TRACE(c.code ? c.code : "(null)");
    ClientPtr client = makeClient(c.code);
    std::int32_t mode = 7;
    client->getDisplayMode(&mode);
    EXPECT_EQ(mode, c.expected);
    client->getDisplayMode(nullptr);
  }
}

// Every operation but connect on a streaming client that never connected: nothing reaches the
// sink or the pod, and the client connects normally afterwards.
TEST(ClientInterfaceTest, StreamingOperationsBeforeConnectDoNothing) {
  PodsimProcess podsim{testPods()};
  for (const char* code : {"baiduyun", "zijieyun"}) {
    SCOPED_TRACE(code);
    RecordingSink sink;
    ClientPtr client = makeClient(code);
    client->setSink(&sink);
    const std::uint8_t picture[] = {1, 2, 3};
    client->disconnect();
    client->sendTouchEvent(0, 10, 20, 400, 700);
    client->sendKeyEvent(0, 4, 0);
    client->sendInputString("text", true);
    client->copyToRemote("text", 4);
    client->sendAuxiliary(1, 2, 3, 4);
    client->sendPicture(picture, 3);
    client->sendStreamLevel(720, 1280, 2048000, 25);
    client->setControlMode(true);
    client->setStreaming(false);
    client->setAuxOptionA(1);
    client->setAuxOptionB(2);
    client->pressVolumeUp();
    client->pressVolumeDown();
    client->pressBack();
    client->pressHome();
    client->pressAppSwitch();
    client->setQuality(1);
    client->sendVirtualKey(65);
    client->injectPicture();  // the host's chooser cancels
    {
      // The stack's threads have gone on past these calls.
      ClientSentinel sentinel(code, 15);
      sentinel.roundTrips();
      sentinel.waitForFrames(3);
    }
    EXPECT_EQ(sink.totalCalls, 0);

    client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", 288, 512,
                    128000, 15, 0);
    ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty());
    EXPECT_TRUE(sink.waitForMoreFrames(1));
    // Frames come at the connect's size: the earlier quality call left no trace.
    int width = 0, height = 0;
    sink.lastFrame(width, height);
    EXPECT_EQ(width, 288);
    EXPECT_EQ(height, 512);
  }
  for (const auto& entry : podsim.journal()) {
    if (entry.value("closed", false)) continue;  // a connection's end, not a call
    EXPECT_EQ(entry["op"], "start") << entry.dump();
  }
}

TEST(ClientInterfaceTest, TheLogPairDecidesByLumoyunAlone) {
  struct Case {
    const char* code;
    bool vendorLog;
  };
  for (const Case& c : {Case{"lumoyun", true}, Case{"huaweiyun", false}, Case{"baiduyun", false},
                        Case{"", false}}) {
    SCOPED_TRACE(c.code);
    ScopedCurrentFolder folder;
    initialize_UniLog(c.code);
    initialize_UniLog(c.code);  // repeated: harmless
    destroy_UniLog(c.code);
    EXPECT_EQ(std::filesystem::exists(folder.path() / "logs" / "brix_client.log"), c.vendorLog);
    EXPECT_EQ(std::filesystem::exists(folder.path() / "logs" / "zorvplay.log"), !c.vendorLog);
  }
}

TEST(ClientInterfaceTest, RepeatedVendorLogStartKeepsOneLogThatNeverHoldsTheToken) {
  ScopedCurrentFolder folder;
  PodsimProcess podsim{testPods()};
  initialize_UniLog("lumoyun");
  initialize_UniLog("lumoyun");
  {
    RecordingSink sink;
    ClientPtr client = makeClient("lumoyun");
    client->setSink(&sink);
    client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", 288, 512,
                    128000, 8, 0);
    ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty());
  }
  destroy_UniLog("lumoyun");
  std::string log = readFile(folder.path() / "logs" / "brix_client.log");
  std::size_t first = log.find("connect pod p1");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("connect pod p1", first + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-1"), std::string::npos);
}

class ClientDeleteTest : public ::testing::TestWithParam<const char*> {};

// The stacks deliver on their own threads; deleting the client while one is inside the sink
// returns once it left, and nothing reaches the sink afterwards.
TEST_P(ClientDeleteTest, DeleteDuringFrameDeliveryReturnsAndNoSinkCallFollows) {
  PodsimProcess podsim{testPods()};
  ClientSentinel sentinel(GetParam(), 25);
  RecordingSink sink;
  sink.frameDelayMs = 20;
  IUniBrixClient* client = create_IUniBrixClient(GetParam());
  ASSERT_NE(client, nullptr);
  client->setSink(&sink);
  client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", 720, 1280,
                  2048000, 25, 0);
  ASSERT_TRUE(sink.log.waitForCount("frame", 2));
  std::atomic<bool> typing = true;
  std::thread input([&] {
    for (int i = 0; typing; ++i) {
      client->sendTouchEvent(2, i % 720, i % 1280, 720, 1280);
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "during"}), 0);
  typing = false;
  input.join();

  auto deadline = Clock::now() + 30s;
  while (!sink.insideFrame && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(sink.insideFrame) << "no delivery in progress";
  EXPECT_EQ(delete_IUniBrixClient(client), 0);
  const long callsAtReturn = sink.totalCalls;

  EXPECT_FALSE(sink.insideFrame);
  podsim.ctl({"event", "p1", "5", "0"});
  podsim.ctl({"rotate", "p1", "1"});
  // The network thread and the pacer have both gone on: a thread of the deleted client would
  // have called by now.
  sentinel.roundTrips();
  sentinel.waitForFrames(4);
  EXPECT_EQ(sink.totalCalls, callsAtReturn);
}

INSTANTIATE_TEST_SUITE_P(BothStacks, ClientDeleteTest, ::testing::Values("lumoyun", "baiduyun"));

class ClientTurnTest : public ::testing::TestWithParam<const char*> {};

// A turn of the phone limited to one of its parts reaches the sink as that part alone: the
// frames take the landscape shape without a report, or the report comes while the frames stay
// upright.
TEST_P(ClientTurnTest, ATurnOfOnePartTurnsOnlyTheFramesOrOnlyReports) {
  PodsimProcess podsim{testPods()};
  RecordingSink sink;
  ClientPtr client = makeClient(GetParam());
  client->setSink(&sink);
  client->connect("secret-1", "127.0.0.1", std::to_string(podsim.port()).c_str(), "p1", 288, 512,
                  128000, 8, 0);
  ASSERT_FALSE(sink.log.waitFor(isEvent(0, 0)).what.empty()) << "never connected";
  struct Case {
    const char* part;
    bool framesTurn;
    bool reported;
  };
  for (const Case& c : {Case{"screen", true, false}, Case{"report", false, true}}) {
    SCOPED_TRACE(c.part);
    sink.log.clear();
    ASSERT_EQ(podsim.ctl({"rotate", "p1", "1", c.part}), 0);
    // The pod's messages are handled in order: once the text sent after the turn has come,
    // whatever the turn reports has come too, and the frames drawn from then on show its shape.
    ASSERT_EQ(podsim.ctl({"clipboard", "p1", c.part}), 0);
    ASSERT_FALSE(
        sink.log.waitFor([](const Call& call) { return call.what == "clipboard"; }).what.empty());
    EXPECT_EQ(sink.log.count("rotation"), c.reported ? 1u : 0u);
    ASSERT_TRUE(sink.waitForMoreFrames(2));
    int width = 0, height = 0;
    sink.lastFrame(width, height);
    EXPECT_EQ(std::pair(width, height), c.framesTurn ? std::pair(512, 288) : std::pair(288, 512));
    // A whole turn back, its report last: the phone is upright for the next case.
    ASSERT_EQ(podsim.ctl({"rotate", "p1", "0"}), 0);
    ASSERT_FALSE(sink.log
                     .waitFor([](const Call& call) {
                       return call.what == "rotation" && call.numbers == std::vector<long long>{0};
                     })
                     .what.empty());
  }
  // A part the phone does not have is refused.
  EXPECT_EQ(podsim.ctl({"rotate", "p1", "1", "sideways"}), 2);
}

INSTANTIATE_TEST_SUITE_P(BothStacks, ClientTurnTest, ::testing::Values("lumoyun", "baiduyun"));

}  // namespace
}  // namespace client_test
