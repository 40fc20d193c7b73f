// Closing the runner's object-storage channel and client while an upload is on the wire, as the
// main window's end does: the transfer is stopped and its threads (the SDK's part threads among
// them) joined before the channel and the client go, nothing reaches the application afterwards,
// and the next run carries on from the checkpoint the stopped upload left. A program of its own:
// the client is the process's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "checkpoint.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/messaging/binary_messenger.h"
#include "engine/messaging/method_channel.h"
#include "offscreen_app.h"
#include "s3_server.h"
#include "scoped_env.h"
#include "ui_framework/framework_thread.h"
#include "ui_framework/thread_manager.h"

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::StandardMethodCodec;

constexpr char kChannel[] = "com.channel.obs.varno/methods";
constexpr char kBucket[] = "test-bucket";
constexpr int kHangGuardMs = 120000;

std::string randomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The threads of this process.
std::size_t threadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// The platform side of the messenger as the runner's channel sees it, counting what is sent on
// it once the channel is closed.
class WatchedMessenger : public engine::BinaryMessenger {
 public:
  explicit WatchedMessenger(engine::BinaryMessenger* platform) : _platform(platform) {}

  void Send(const std::string& channel, const std::uint8_t* message, std::size_t size,
            engine::BinaryReply reply) const override {
    if (closed) ++sentAfterClose;
    _platform->Send(channel, message, size, std::move(reply));
  }
  void SetMessageHandler(const std::string& channel,
                         engine::BinaryMessageHandler handler) override {
    _platform->SetMessageHandler(channel, std::move(handler));
  }

  std::atomic<bool> closed = false;
  mutable std::atomic<int> sentAfterClose = 0;

 private:
  engine::BinaryMessenger* _platform;
};

class ObsExit : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    const std::string ini = "[obs]\nendpoint = http://" + server.host() + "\nbucket = " + kBucket +
                            "\naccess_key_id = " + test_support::S3Server::kAccessKey +
                            "\nsecret_access_key = SecretOfTheTestServer0SecretOfTheTest00\n";
    const std::string iniPath = app.path().toStdString() + "/obs.ini";
    std::ofstream(iniPath) << ini;
    ::chmod(iniPath.c_str(), 0600);
    hub.SetTraceHook([this](const engine::MessageTraceRecord& record) {
      if (record.sender != engine::MessengerSide::kPlatform || record.channel != kChannel) return;
      received.push_back(StandardMethodCodec::GetInstance().DecodeMethodCall(
          record.message.data(), record.message.size()));
    });
    appSide.SetMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<engine::MethodResult> result) { result->Success(); });
    ASSERT_TRUE(misc.Start());
  }
  void TearDown() override {
    CloseObsChannel();
    CloseObsClient();
    appSide.SetMethodCallHandler(nullptr);
    hub.SetTraceHook(nullptr);
  }

  void requestUpload(const std::string& path, const std::string& key) {
    const auto message = StandardMethodCodec::GetInstance().EncodeMethodCall(
        MethodCall("BRIX_Oss_Upload_File",
                   EncodableValue(EncodableMap{{"filePath", path}, {"fileName", key}})));
    hub.app()->Send(kChannel, message.data(), message.size(),
                    [](const std::uint8_t*, std::size_t) {});
  }

  // Runs a task on "Global Misc Thread" behind every task posted there before; once it has run,
  // so have they.
  bool miscThreadCaughtUp() {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ui_framework::ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [ran] { *ran = true; });
    return QTest::qWaitFor([&] { return ran->load(); }, kHangGuardMs);
  }

  std::vector<EncodableMap> results() const {
    std::vector<EncodableMap> maps;
    for (const MethodCall& event : received) {
      if (event.method_name() == "OnUploadResult") {
        maps.push_back(std::get<EncodableMap>(*event.arguments()));
      }
    }
    return maps;
  }

  QTemporaryDir app;
  test_support::S3Server server{{kBucket}};
  test_support::ScopedEnv appEnv{"VEYRA_APP_DIR", app.path().toUtf8()};
  test_support::ScopedEnv cacheEnv{"XDG_CACHE_HOME", (app.path() + "/cache").toUtf8()};
  engine::MessengerHub hub;
  engine::MethodChannel appSide{hub.app(), kChannel};
  ui_framework::FrameworkThread misc{"Global Misc Thread", ui_framework::kThreadGlobalMisc};
  WatchedMessenger platform{hub.platform()};
  std::vector<MethodCall> received;  // the runner's events, as the application side got them
};

TEST_F(ObsExit, ClosingMidUploadJoinsTheTransferReportsNothingAfterAndLeavesItResumable) {
  RegisterObsChannel(GetObsClient(), &platform);
  const std::size_t baseline = threadCount();
  const std::string bytes = randomBytes(12u << 20, 12);
  const std::string path = app.path().toStdString() + "/上传中.bin";
  std::ofstream(path, std::ios::binary) << bytes;
  const std::string key = "files/closing.bin";
  const std::string checkpointPath =
      obs::defaultCheckpointPath("upload", GetObsClient()->context.host_name, kBucket, key, path);

  // Part 1 is stored, parts 2 and 3 are on the wire when the runner closes.
  server.holdUploadParts({2, 3});
  requestUpload(path, key);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto saved = obs::decodeUploadCheckpoint(readFile(checkpointPath));
        return server.heldCount() == 2 && saved && saved->etags.size() == 1;
      },
      kHangGuardMs))
      << "held " << server.heldCount();
  EXPECT_GT(threadCount(), baseline) << "the upload runs on threads of its own";

  CloseObsChannel();
  platform.closed = true;
  EXPECT_EQ(threadCount(), baseline) << "the transfer's thread and its part threads are joined";
  CloseObsClient();
  ASSERT_TRUE(miscThreadCaughtUp());
  QCoreApplication::processEvents();
  EXPECT_EQ(platform.sentAfterClose, 0) << "nothing is sent to the application after the close";
  EXPECT_TRUE(results().empty()) << "a transfer stopped at the close reports no result";

  // The next run: a new client and channel carry on with the parts the checkpoint lacks.
  server.release();
  const std::optional<obs::UploadCheckpoint> saved =
      obs::decodeUploadCheckpoint(readFile(checkpointPath));
  ASSERT_TRUE(saved) << "the stopped upload keeps its checkpoint";
  EXPECT_EQ(saved->etags.size(), 1u);
  platform.closed = false;
  RegisterObsChannel(GetObsClient(), &platform);
  const std::size_t before = server.journal().size();
  requestUpload(path, key);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !results().empty(); }, kHangGuardMs));
  EXPECT_EQ(results()[0].at(EncodableValue("status")), EncodableValue(std::int32_t{0}));
  EXPECT_TRUE(server.object(kBucket, key) == bytes) << "the object's bytes are the file's";
  std::set<std::string> partsSent;
  for (const auto& request : server.journal(before)) {
    if (request.method == "PUT" && request.hasQuery("partNumber")) {
      partsSent.insert(request.query.at("partNumber"));
      EXPECT_EQ(request.query.at("uploadId"), saved->uploadId);
    }
  }
  EXPECT_EQ(partsSent, (std::set<std::string>{"2", "3"}));
}

}  // namespace
