// An object store that takes an upload's request whole and then never answers it, keeping the
// connection open with a "200" head and a blank now and then, as a store assembling a large
// upload does while it works, or with a "200" head and then an answer that never ends, a few
// bytes now and then above the least rate: a part's PUT, or the upload's completion. The upload
// is made through the runner's channel, as the page makes it; each one ends as timed out once it
// has waited the longest a store is given (shortened for the test) for the whole answer, and the
// page hears of it as a failed result. An answer that never ends and comes fast ends as a bad
// answer once it is longer than any the store sends. A completion answered after blanks for a
// third of that wait, as a store that takes 90 s over it under the shipped wait, is stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/method_channel.h"
#include "figures.h"
#include "obs_sdk.h"
#include "offscreen_app.h"
#include "request_pace.h"
#include "s3_server.h"
#include "scoped_env.h"
#include "ui_framework/framework_thread.h"
#include "ui_framework/thread_manager.h"

namespace {

using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::StandardMethodCodec;
using test_support::S3Server;

constexpr char kStoreChannel[] = "com.channel.obs.varno/methods";
constexpr char kStoreBucket[] = "test-bucket";
// The longest wait for an answer, for the test; the stall time-out is the shipped one (a
// minute), which the blanks keep from running out.
constexpr auto kLongestWait = 6s;
constexpr auto kBlankEvery = 500ms;
// An answer that never ends: 400 bytes a second, above the least rate (16 KiB a minute).
constexpr S3Server::Endless kTrickledAnswer{S3Server::EndlessAnswer::document, 100ms, 200, 40};
// One that never ends and comes as fast as it goes.
constexpr S3Server::Endless kFloodedAnswer{S3Server::EndlessAnswer::document, 1ms, 200, 64 << 10};
// Only bounds a hang: each wait ends on the result.
constexpr auto kHangGuard = 90s;

std::string patternedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  return bytes;
}

// The runner's channel to a store of its own, as the runner has it: its client made from an
// "obs.ini" naming the store, its events, as the page receives them, kept.
class ChannelToStore {
 public:
  ChannelToStore(const QString& appFolder, const S3Server& store, engine::MessengerHub& hub)
      : _hub(hub) {
    const std::string ini = "[obs]\nendpoint = http://" + store.host() +
                            "\nbucket = " + kStoreBucket +
                            "\naccess_key_id = " + S3Server::kAccessKey +
                            "\nsecret_access_key = SecretOfTheTestServer0SecretOfTheTest00\n";
    const std::string iniPath = appFolder.toStdString() + "/obs.ini";
    std::ofstream(iniPath) << ini;
    ::chmod(iniPath.c_str(), 0600);
    RegisterObsChannel(GetObsClient(), hub.platform());
    hub.SetTraceHook([this](const engine::MessageTraceRecord& record) {
      if (record.channel == kStoreChannel && record.sender == engine::MessengerSide::kPlatform) {
        std::lock_guard lock(_mutex);
        _events.push_back(record.message);
      }
    });
    _appSide.SetMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<engine::MethodResult> result) { result->Success(); });
  }
  ~ChannelToStore() {
    CloseObsChannel();  // its transfers end before the messenger they report over
    CloseObsClient();   // the next store is read from its own "obs.ini"
    _appSide.SetMethodCallHandler(nullptr);
    _hub.SetTraceHook(nullptr);
  }
  ChannelToStore(const ChannelToStore&) = delete;
  ChannelToStore& operator=(const ChannelToStore&) = delete;

  // Sends the upload request as the page does; the answer comes at once, the outcome later.
  void requestUpload(const std::string& path, const std::string& key) {
    const EncodableMap arguments{{"taskId", key}, {"filePath", path}, {"fileName", key}};
    const auto message = StandardMethodCodec::GetInstance().EncodeMethodCall(
        MethodCall("BRIX_Oss_Upload_File", EncodableValue(arguments)));
    _hub.app()->Send(kStoreChannel, message.data(), message.size(),
                     [](const std::uint8_t*, std::size_t) {});
  }

  // The "status" and "message" of every "OnUploadResult" the page has received, in order.
  std::vector<std::pair<std::int32_t, std::string>> results() const {
    std::lock_guard lock(_mutex);
    std::vector<std::pair<std::int32_t, std::string>> outcomes;
    for (const auto& bytes : _events) {
      const MethodCall call =
          StandardMethodCodec::GetInstance().DecodeMethodCall(bytes.data(), bytes.size());
      if (call.method_name() != "OnUploadResult") continue;
      const auto& map = std::get<EncodableMap>(*call.arguments());
      outcomes.emplace_back(std::get<std::int32_t>(map.at(EncodableValue("status"))),
                            std::get<std::string>(map.at(EncodableValue("message"))));
    }
    return outcomes;
  }

 private:
  engine::MessengerHub& _hub;
  engine::MethodChannel _appSide{_hub.app(), kStoreChannel};
  mutable std::mutex _mutex;
  std::vector<std::vector<std::uint8_t>> _events;
};

class EndlessStore : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    _shipped = obs::longestAnswerWait();
    obs::longestAnswerWait() = kLongestWait;
    ASSERT_TRUE(misc.Start());
  }
  void TearDown() override { obs::longestAnswerWait() = _shipped; }

  QTemporaryDir app;
  test_support::ScopedEnv appEnv{"VEYRA_APP_DIR", app.path().toUtf8()};
  test_support::ScopedEnv cacheEnv{"XDG_CACHE_HOME", (app.path() + "/cache").toUtf8()};
  engine::MessengerHub hub;
  ui_framework::FrameworkThread misc{"Global Misc Thread", ui_framework::kThreadGlobalMisc};

 private:
  std::chrono::milliseconds _shipped{};
};

TEST_F(EndlessStore, AnUploadTheStoreNeverAnswersWholeFailsOnceItHasWaitedTheLongestOrReadTheMost) {
  const auto waitText =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLongestWait).count());
  const std::string waitedTooLong =
      "Operation timed out after " + waitText + " seconds waiting for the answer";
  const std::string tooLong = "The answer is longer than 1048576 bytes";
  const struct {
    const char* name;
    void (*neverAnswer)(S3Server& store);
    bool control;         // a store that answers in time: the upload is stored
    const char* failure;  // what the failed result says of the request that ended it
    obs_status status = OBS_STATUS_TIMEOUT;
    const std::string* reason = nullptr;  // why it ended it
  } cases[] = {
      {"a part's PUT answered \"200\" and then a blank every 500 ms",
       [](S3Server& store) {
         store.answerPartsEndlessly({1}, S3Server::EndlessAnswer::blanks, kBlankEvery);
       },
       false, "Part 1 could not be uploaded"},
      {"the completion answered \"200\" and then a blank every 500 ms",
       [](S3Server& store) { store.answerCompletionsLate(1h, kBlankEvery); }, false,
       "The upload could not be completed"},
      {"a part's PUT answered \"200\" and then 400 bytes a second without end",
       [](S3Server& store) { store.answerPartsEndlessly({1}, kTrickledAnswer); }, false,
       "Part 1 could not be uploaded", OBS_STATUS_TIMEOUT, &waitedTooLong},
      {"the completion answered \"200\" and then 400 bytes a second without end",
       [](S3Server& store) { store.answerCompletionsEndlessly(kTrickledAnswer); }, false,
       "The upload could not be completed", OBS_STATUS_TIMEOUT, &waitedTooLong},
      {"the completion answered \"200\" and then an answer without end, as fast as it goes",
       [](S3Server& store) { store.answerCompletionsEndlessly(kFloodedAnswer); }, false,
       "The upload could not be completed", OBS_STATUS_BAD_RESPONSE, &tooLong},
      {"the completion answered after blanks for a third of the longest wait",
       [](S3Server& store) { store.answerCompletionsLate(kLongestWait / 3, kBlankEvery); }, true,
       nullptr},
  };
  const std::string bytes = patternedBytes(1u << 20);
  const std::string path = app.path().toStdString() + "/file.bin";
  std::ofstream(path, std::ios::binary) << bytes;
  int seed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault_test::Figures figures{std::string("the object store: ") + c.name, 0, 0, 0, "objects"};
    S3Server store({kStoreBucket});
    c.neverAnswer(store);
    ChannelToStore channel(app.path(), store, hub);
    const std::string key = "files/endless-" + std::to_string(++seed) + ".bin";
    const auto started = std::chrono::steady_clock::now();
    channel.requestUpload(path, key);
    if (c.control) {
      ++figures.controls;
    } else {
      ++figures.injected;
    }
    const bool ended = QTest::qWaitFor([&] { return !channel.results().empty(); },
                                       int(std::chrono::milliseconds(kHangGuard).count()));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto outcomes = channel.results();
    const auto journal = store.journal();  // the upload's requests, before the read below
    const std::optional<std::string> stored = store.object(kStoreBucket, key);
    // Lost: the file's object, when the store holds it other than whole, or the upload was told
    // stored and the store holds nothing.
    const bool toldStored = !outcomes.empty() && outcomes.front().first == 0;
    figures.lost = (stored && *stored != bytes) || (toldStored && !stored) ? 1 : 0;
    const std::string expectedFailure =
        c.failure == nullptr
            ? std::string()
            : std::string(c.failure) + ": " + (c.reason != nullptr ? *c.reason : waitedTooLong);
    const bool asExpected = ended && outcomes.size() == 1 &&
                            (c.control ? outcomes.front().first == 0 && stored == bytes
                                       : outcomes.front().first == c.status &&
                                             outcomes.front().second == expectedFailure);
    if (asExpected && c.control) ++figures.controlsPassed;
    if (asExpected && !c.control) {
      ++figures.survived;
      ++figures.toldAndKept;
    }
    char timing[160];
    std::snprintf(timing, sizeof timing, " (%s after %.1f s, %zu requests, longest wait %lld s)",
                  ended ? "ended" : "still waiting", took, journal.size(),
                  static_cast<long long>(kLongestWait.count()));
    figures.fault += timing;
    figures.report();

    ASSERT_TRUE(ended) << "no result after " << kHangGuard.count() << " s";
    ASSERT_EQ(outcomes.size(), 1u);
    if (c.control) {
      EXPECT_EQ(outcomes.front().first, 0) << outcomes.front().second;
      EXPECT_EQ(stored, bytes);
    } else {
      EXPECT_EQ(outcomes.front().first, c.status) << outcomes.front().second;
      EXPECT_EQ(outcomes.front().second, expectedFailure);
      // The wait begins once the request has gone whole: it cannot end before the longest.
      if (c.status == OBS_STATUS_TIMEOUT) {
        EXPECT_GE(took, std::chrono::duration<double>(kLongestWait).count());
      }
    }
  }
}

}  // namespace
