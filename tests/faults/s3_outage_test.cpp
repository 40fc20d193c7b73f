// The object store stops in the middle of a 64 MiB upload made through the runner's channel:
// the page hears of it once, and when the store is back the same request resumes from the
// checkpoint, sends only the missing parts and stores a byte-identical object.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>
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
#include "figures.h"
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

std::string randomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

std::string md5Hex(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

class StoreOutage : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    const std::string ini = "[obs]\nendpoint = http://" + server.host() + "\nbucket = " + kBucket +
                            "\naccess_key_id = " + test_support::S3Server::kAccessKey +
                            "\nsecret_access_key = SecretOfTheTestServer0SecretOfTheTest00\n";
    const std::string iniPath = app.path().toStdString() + "/obs.ini";
    std::ofstream(iniPath) << ini;
    ::chmod(iniPath.c_str(), 0600);
    RegisterObsChannel(GetObsClient(), hub.platform());
    hub.SetTraceHook([this](const engine::MessageTraceRecord& record) {
      if (record.channel == kChannel && record.sender == engine::MessengerSide::kPlatform) {
        events.push_back(record.message);
      }
    });
    appSide.SetMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<engine::MethodResult> result) { result->Success(); });
    ASSERT_TRUE(misc.Start());
  }
  void TearDown() override {
    CloseObsChannel();  // its transfers end before the messenger they report over
    appSide.SetMethodCallHandler(nullptr);
    hub.SetTraceHook(nullptr);
  }

  // Sends the upload request as the page does; the answer comes at once, the outcome later.
  void requestUpload(const EncodableMap& arguments) {
    const auto message = StandardMethodCodec::GetInstance().EncodeMethodCall(
        MethodCall("BRIX_Oss_Upload_File", EncodableValue(arguments)));
    hub.app()->Send(kChannel, message.data(), message.size(),
                    [](const std::uint8_t*, std::size_t) {});
  }

  // The "status" of every "OnUploadResult" the page has received, in order.
  std::vector<std::int32_t> results() const {
    std::vector<std::int32_t> statuses;
    for (const auto& bytes : events) {
      const MethodCall call =
          StandardMethodCodec::GetInstance().DecodeMethodCall(bytes.data(), bytes.size());
      if (call.method_name() != "OnUploadResult") continue;
      const auto& map = std::get<EncodableMap>(*call.arguments());
      statuses.push_back(std::get<std::int32_t>(map.at(EncodableValue("status"))));
    }
    return statuses;
  }

  QTemporaryDir app;
  test_support::S3Server server{{kBucket}};
  test_support::ScopedEnv appEnv{"VEYRA_APP_DIR", app.path().toUtf8()};
  test_support::ScopedEnv cacheEnv{"XDG_CACHE_HOME", (app.path() + "/cache").toUtf8()};
  engine::MessengerHub hub;
  engine::MethodChannel appSide{hub.app(), kChannel};
  ui_framework::FrameworkThread misc{"Global Misc Thread", ui_framework::kThreadGlobalMisc};
  std::vector<std::vector<std::uint8_t>> events;
};

TEST_F(StoreOutage, UploadReportsOneFailureThenResumesFromItsCheckpoint) {
  fault_test::Figures figures{"s3rver stops mid-upload (64 MiB)", 0, 0, 0, "objects"};
  const std::string bytes = randomBytes(64u << 20, 64);
  const std::string md5 = md5Hex(bytes);
  const std::string path = app.path().toStdString() + "/大文件.bin";
  std::ofstream(path, std::ios::binary) << bytes;
  const std::string key = "files/" + md5 + ".bin";
  const EncodableMap request{{"taskId", key}, {"filePath", path}, {"fileName", key}};
  const std::string checkpointPath =
      obs::defaultCheckpointPath("upload", GetObsClient()->context.host_name, kBucket, key, path);

  // Parts 1 to 4 are stored, parts 5 to 13 are on the wire when the store goes away.
  server.holdUploadParts({5, 6, 7, 8, 9, 10, 11, 12, 13});
  requestUpload(request);
  std::optional<obs::UploadCheckpoint> saved;
  const bool midway = QTest::qWaitFor(
      [&] {
        saved = obs::decodeUploadCheckpoint(readFile(checkpointPath));
        return server.heldCount() == 9 && saved && saved->etags.size() == 4;
      },
      60000);
  server.stop();
  ++figures.injected;
  // Lost: the file's object until it is seen stored whole, and the file should the user's disk
  // no longer hold it as it was.
  const auto count = [&](const std::optional<std::string>& stored) {
    figures.lost = stored != bytes;
    figures.lostIn("user files") = readFile(path) != bytes;
  };
  count(std::nullopt);
  ASSERT_TRUE(midway) << "held " << server.heldCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !results().empty(); }, 120000));
  EXPECT_NE(results().front(), 0) << "the failure reaches the page as a failed result";

  // Back again: the same request carries on with the upload the checkpoint names.
  server.start();
  EXPECT_FALSE(server.object(kBucket, key).has_value()) << "a cut-short object was stored";
  requestUpload(request);
  const bool ended = QTest::qWaitFor([&] { return results().size() >= 2; }, 120000);
  const std::optional<std::string> stored = server.object(kBucket, key);
  count(stored);
  ASSERT_TRUE(ended);
  const std::vector<std::int32_t> outcomes = results();
  ASSERT_EQ(outcomes.size(), 2u) << "one failure, then one success";
  EXPECT_NE(outcomes[0], 0);
  EXPECT_EQ(outcomes[1], 0);

  std::set<std::string> partsSent;
  bool restarted = false;
  for (const auto& sent : server.journal()) {
    if (sent.method == "PUT" && sent.hasQuery("partNumber")) {
      partsSent.insert(sent.query.at("partNumber"));
      EXPECT_EQ(sent.query.at("uploadId"), saved->uploadId);
    }
    restarted = restarted || (sent.method == "POST" && sent.hasQuery("uploads"));
  }
  std::set<std::string> missing;
  for (int part = 5; part <= 13; ++part) missing.insert(std::to_string(part));
  EXPECT_EQ(partsSent, missing) << "only the parts not in the checkpoint go again";
  EXPECT_FALSE(restarted) << "no new multipart upload";

  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(md5Hex(*stored), md5);
  // The outage reached the page as a failed upload; the same request then stored the file.
  if (outcomes[0] != 0 && outcomes[1] == 0 && !restarted && md5Hex(*stored) == md5) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

}  // namespace
