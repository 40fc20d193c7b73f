// The runner's object-storage channel against a loopback S3 server: request checks, the
// auto-upload table, the events on the wire (every key and type byte for byte), the progress
// throttle, the route of every event through "Global Misc Thread", and the download path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "channels/obs_transfers.h"
#include "engine/codec/encodable_value_text.h"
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

// A global environment owns the S3 server, the configuration file and the messenger hub, and a
// fixture built anew for each test listens to that hub through its trace hook. A request goes out
// on the application side, its reply lands in one list, and the events the runner sends later land
// in another. Uploads go on after their request has been answered, so tests wait on these lists or
// on the server while Qt's event loop keeps running, then compare encoded bytes. Server, client
// and folder are shared between tests, so tests use object keys of their own and count from
// positions they noted.
constexpr char kChannel[] = "com.channel.obs.varno/methods";
constexpr char kBucket[] = "test-bucket";

// A linear congruential generator: the same size and seed give the same bytes in each run, so a
// failure can be repeated without a data file.
std::string randomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (char& byte : bytes) {
    // Unsigned arithmetic wraps on overflow by definition, which the generator relies on.
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the lowest bits of such a generator repeat after short periods. With
    // seed 3 the first state is 3310558080, shifted 50515 (0xC553), so the first byte is 0x53.
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

std::string md5Hex(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// A file that can't be opened gives an empty string and no error, so callers notice a missing file
// only by comparing the content.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The process's object storage: one S3 server, "obs.ini" for it in the application folder, the
// runner's client read from it and the channel registered on a messenger. Set up once, as the
// client is created once per process.
class ObsBench : public testing::Environment {
 public:
  // The order matters: the server must run before its host can go into the ini text, and both
  // variables and the file must be in place before GetObsClient() creates the client.
  void SetUp() override {
    test_support::offscreenApplication();
    server = std::make_unique<test_support::S3Server>(std::vector<std::string>{kBucket});
    appEnv = std::make_unique<test_support::ScopedEnv>("VEYRA_APP_DIR", app.path().toUtf8());
    cacheEnv = std::make_unique<test_support::ScopedEnv>("XDG_CACHE_HOME",
                                                         (app.path() + "/cache").toUtf8());
    const std::string ini = "[obs]\nendpoint = http://" + server->host() + "\nbucket = " + kBucket +
                            "\naccess_key_id = " + test_support::S3Server::kAccessKey +
                            "\nsecret_access_key = SecretOfTheTestServer0SecretOfTheTest00\n";
    const std::string iniPath = app.path().toStdString() + "/obs.ini";
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the mode changes and the client reads it.
    std::ofstream(iniPath) << ini;
    ::chmod(iniPath.c_str(), 0600);
    hub = std::make_unique<engine::MessengerHub>();
    RegisterObsChannel(GetObsClient(), hub->platform());
  }
  void TearDown() override {
    CloseObsChannel();  // its transfers end before the messenger they report over
    hub.reset();
    server.reset();
  }

  // Declared first and so destroyed last: the folder outlives the environment variables that point
  // into it.
  QTemporaryDir app;
  std::unique_ptr<test_support::S3Server> server;
  std::unique_ptr<test_support::ScopedEnv> appEnv;
  std::unique_ptr<test_support::ScopedEnv> cacheEnv;
  std::unique_ptr<engine::MessengerHub> hub;
};

// Registered during static initialisation, before the tests run. GoogleTest owns and deletes the
// object, so this pointer must not be deleted. Its members stay null until SetUp() has run, which
// happens before the first fixture is constructed.
ObsBench* const bench = static_cast<ObsBench*>(testing::AddGlobalTestEnvironment(new ObsBench));

// One request of the application and how the runner answered it, bytes included.
struct Answer {
  MethodCall call{""};
  engine::MethodReply reply;
  // Empty when the method isn't implemented, and also when no reply came in time; in the second
  // case request() has already recorded a failure.
  std::vector<std::uint8_t> replyBytes;
};

// Gives each test empty event and reply lists and an application side that acknowledges events.
// The hook sees messages as raw bytes, which lets tests check value types as well as values.
class ObsChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this fixture, so TearDown() has to remove it before the fixture is
    // destroyed; the hub lives on into the next test.
    bench->hub->SetTraceHook([this](const engine::MessageTraceRecord& record) {
      if (record.channel != kChannel) return;
      // A message sent by the platform side is an event of the runner. What remains on this
      // channel was sent by the application, and there the reply is what counts.
      if (record.sender == engine::MessengerSide::kPlatform) {
        events.push_back(record.message);
      } else {
        replies.push_back(record.reply);
      }
    });
    appSide.SetMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<engine::MethodResult> result) { result->Success(); });
    misc = std::make_unique<ui_framework::FrameworkThread>("Global Misc Thread",
                                                           ui_framework::kThreadGlobalMisc);
    // The thread object is constructed in either case, so a test that begins without the thread
    // running can start it later.
    if (startMiscThread) {
      ASSERT_TRUE(misc->Start());
    }
  }
  // The thread goes first because events pass through it; only then are the handler and the hook
  // that receive them taken away.
  void TearDown() override {
    misc.reset();
    appSide.SetMethodCallHandler(nullptr);
    bench->hub->SetTraceHook(nullptr);
  }

  // Sends one request as the application does and waits for its answer.
  Answer request(const std::string& method, EncodableValue arguments) {
    // The index the next reply will have. This holds because requests are made one at a time, each
    // waiting for its reply before the next.
    const std::size_t before = replies.size();
    Answer answer{MethodCall(method, arguments), {}, {}};
    const auto message = StandardMethodCodec::GetInstance().EncodeMethodCall(answer.call);
    // The reply callback does nothing, as the trace hook already records the reply's bytes.
    bench->hub->app()->Send(kChannel, message.data(), message.size(),
                            [](const std::uint8_t*, std::size_t) {});
    // Waiting this way keeps Qt's events running on this thread, where a plain sleep would block
    // them. A timeout records a failure and returns an Answer with no reply bytes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return replies.size() > before; }, 30000)) << method;
    if (replies.size() > before) {
      answer.replyBytes = replies[before];
      answer.reply = StandardMethodCodec::GetInstance().DecodeEnvelope(answer.replyBytes.data(),
                                                                       answer.replyBytes.size());
    }
    return answer;
  }

  // The events received so far with this method name, decoded.
  std::vector<MethodCall> eventsNamed(const std::string& method) const {
    // Decodes the whole list on each call and returns copies. A reference into an event's
    // arguments is valid only while the returned vector lives.
    std::vector<MethodCall> named;
    for (const auto& bytes : events) {
      MethodCall call =
          StandardMethodCodec::GetInstance().DecodeMethodCall(bytes.data(), bytes.size());
      if (call.method_name() == method) named.push_back(std::move(call));
    }
    return named;
  }

  // The raw bytes of the events with this method name.
  std::vector<std::vector<std::uint8_t>> rawEventsNamed(const std::string& method) const {
    // Keeps the encoded form for exact comparison: a 32-bit and a 64-bit integer of equal value
    // differ here.
    std::vector<std::vector<std::uint8_t>> named;
    for (const auto& bytes : events) {
      if (StandardMethodCodec::GetInstance()
              .DecodeMethodCall(bytes.data(), bytes.size())
              .method_name() == method) {
        named.push_back(bytes);
      }
    }
    return named;
  }

  // An event sent from "Global Misc Thread" now, which every event goes through: once it has
  // arrived, so has every event that was queued there before it. Returns its position.
  std::size_t sentinelEvent() {
    // The search starts here, so a sentinel from an earlier call isn't taken for the new one.
    const std::size_t before = events.size();
    EXPECT_TRUE(ui_framework::ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [] {
      PostObsEvent("OnUploadProgress", {{"taskId", "sentinel"}});
    }));
    const auto found = [&] {
      for (std::size_t i = before; i < events.size(); ++i) {
        if (isSentinel(events[i])) return i;
      }
      // The list's size stands for "not there yet", which the wait below tests for.
      return events.size();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return found() < events.size(); }, 30000))
        << "the sentinel event was lost";
    // The index counts from the start of the test, so it equals the number of events that arrived
    // before the sentinel.
    return found();
  }
  static bool isSentinel(const std::vector<std::uint8_t>& bytes) {
    // Compares the full encoding. An upload's progress event carries five keys and the sentinel
    // only one, so the two can't be confused.
    return bytes == encoded("OnUploadProgress", {{"taskId", "sentinel"}});
  }

  // The count is a total since the test began, not since this call: a test that waits for a second
  // result must pass 2.
  bool waitForResults(std::size_t count, int timeoutMs = 30000) {
    return QTest::qWaitFor([&] { return eventsNamed("OnUploadResult").size() >= count; },
                           timeoutMs);
  }

  std::string writeLocal(const std::string& name, const std::string& bytes) const {
    // The folder is shared by the tests of this program, and an existing file of the same name is
    // overwritten.
    const std::string path = bench->app.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::vector<std::uint8_t> encoded(const std::string& method, EncodableMap arguments) {
    return StandardMethodCodec::GetInstance().EncodeMethodCall(MethodCall(method, arguments));
  }

  // Read once in SetUp(), so a derived fixture has to change it before calling the base version.
  bool startMiscThread = true;
  engine::MethodChannel appSide{bench->hub->app(), kChannel};
  std::unique_ptr<ui_framework::FrameworkThread> misc;
  std::vector<std::vector<std::uint8_t>> events;
  std::vector<std::vector<std::uint8_t>> replies;
};

TEST_F(ObsChannelTest, TheClientIsReadOnceFromTheApplicationFolder) {
  ObsClient* client = GetObsClient();
  EXPECT_EQ(GetObsClient(), client);
  EXPECT_STREQ(client->context.host_name, bench->server->host().c_str());
  EXPECT_STREQ(client->context.bucket_name, kBucket);
  EXPECT_STREQ(client->context.access_key, test_support::S3Server::kAccessKey);
  EXPECT_EQ(client->context.protocol, OBS_PROTOCOL_HTTP);
}

TEST_F(ObsChannelTest, AnUploadIsAnsweredWithItsNameAndReportsOneResultWithItsRecord) {
  // 6 MiB plus 123 bytes, 6291579 in all, so the size is no round multiple.
  const std::string bytes = randomBytes(6 * 1024 * 1024 + 123, 3);
  const std::string md5 = md5Hex(bytes);
  // The name has non-ASCII characters and a space, and must come back unchanged in the events.
  const std::string path = writeLocal("上传 文件.bin", bytes);
  const std::string taskId = "files/" + md5 + ".bin";
  const struct {
    const char* name;
    EncodableMap arguments;
    std::string key;
    // The complete expected event, types included: status is a 32-bit integer, while
    // autoUploadStatus is 64-bit although autoUpload was sent as 32-bit. Optional keys left out of
    // the request come back as 0 or an empty string, not as missing keys.
    EncodableMap result;
  } cases[] = {
      {"every key",
       {{"taskId", taskId},
        {"filePath", path},
        {"fileName", taskId},
        {"autoUpload", std::int32_t{1}},
        {"cloudId", "pod-1"},
        {"fileMd5", md5}},
       taskId,
       {{"taskId", taskId},
        {"filePath", path},
        {"fileName", taskId},
        {"status", std::int32_t{0}},
        {"message", "Upload succeeded"},
        {"autoUploadStatus", std::int64_t{1}},
        {"autoUploadCloudId", "pod-1"},
        {"autoUploadFileMd5", md5}}},
      {"only the required keys: the task id is the object key",
       {{"filePath", path}, {"fileName", "files/plain-" + md5 + ".bin"}},
       "files/plain-" + md5 + ".bin",
       {{"taskId", "files/plain-" + md5 + ".bin"},
        {"filePath", path},
        {"fileName", "files/plain-" + md5 + ".bin"},
        {"status", std::int32_t{0}},
        {"message", "Upload succeeded"},
        {"autoUploadStatus", std::int64_t{0}},
        {"autoUploadCloudId", ""},
        {"autoUploadFileMd5", ""}}},
  };
  std::size_t results = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = request("BRIX_Oss_Upload_File", c.arguments);
    // The reply carries just the method's name; the outcome of the upload comes separately, as an
    // event.
    EXPECT_EQ(answer.replyBytes,
              StandardMethodCodec::GetInstance().EncodeSuccessEnvelope("BRIX_Oss_Upload_File"));
    // Raised before the wait because waitForResults() takes a running total: 1 for the first case,
    // 2 for the second. Waiting here also ensures that the last result below belongs to this case.
    ASSERT_TRUE(waitForResults(++results));
    EXPECT_EQ(rawEventsNamed("OnUploadResult").back(), encoded("OnUploadResult", c.result))
        << engine::DescribeValue(eventsNamed("OnUploadResult").back().arguments()[0]);
    EXPECT_EQ(bench->server->object(kBucket, c.key), bytes);
  }
  // Checks whatever progress events arrived and demands none, as throttling makes their number
  // depend on timing. Both cases send the same file, so one path and one size fit them all.
  for (const MethodCall& progress : eventsNamed("OnUploadProgress")) {
    const auto& map = std::get<EncodableMap>(*progress.arguments());
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.at("filePath"), EncodableValue(path));
    EXPECT_EQ(map.at("totalSize"), EncodableValue(static_cast<std::int64_t>(bytes.size())));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(map.at("transferredSize")));
  }
}

TEST_F(ObsChannelTest, TwoRequestsOfOneTaskKeepTheFirstRecordAndStoreUnderTheirOwnKeys) {
  const std::string file = writeLocal("note.txt", "a note");
  const std::string packed = writeLocal("note.tar", randomBytes(2048, 9));
  const std::string taskId = "files/shared-task.txt";
  request("BRIX_Oss_Upload_File", EncodableMap{{"taskId", taskId},
                                               {"filePath", file},
                                               {"fileName", taskId},
                                               {"autoUpload", std::int32_t{1}},
                                               {"cloudId", "pod-A"},
                                               {"fileMd5", "first"}});
  // Differs from the first request in file, key, cloudId and fileMd5, and has no autoUpload. If it
  // replaced the record, the status would be 0 and the cloud id "pod-B".
  request("BRIX_Oss_Upload_File", EncodableMap{{"taskId", taskId},
                                               {"filePath", packed},
                                               {"fileName", "files/shared-task.tar"},
                                               {"cloudId", "pod-B"},
                                               {"fileMd5", "second"}});
  ASSERT_TRUE(waitForResults(2));
  // The two uploads may end in either order, so only fields that must be equal in both results are
  // checked.
  for (const MethodCall& result : eventsNamed("OnUploadResult")) {
    const auto& map = std::get<EncodableMap>(*result.arguments());
    EXPECT_EQ(map.at("taskId"), EncodableValue(taskId));
    EXPECT_EQ(map.at("autoUploadStatus"), EncodableValue(std::int64_t{1}));
    EXPECT_EQ(map.at("autoUploadCloudId"), EncodableValue("pod-A"));
    EXPECT_EQ(map.at("autoUploadFileMd5"), EncodableValue("first"));
  }
  EXPECT_EQ(bench->server->object(kBucket, taskId), "a note");
  EXPECT_EQ(bench->server->object(kBucket, "files/shared-task.tar"), readFile(packed));
}

TEST_F(ObsChannelTest, AFailedUploadReportsTheStatusAndTextOfTheSdk) {
  const std::string missing = bench->app.path().toStdString() + "/missing.bin";
  request("BRIX_Oss_Upload_File",
          EncodableMap{{"filePath", missing}, {"fileName", "files/missing.bin"}});
  ASSERT_TRUE(waitForResults(1));
  // Kept in a variable because the map below refers into it.
  const std::vector<MethodCall> results = eventsNamed("OnUploadResult");
  const auto& map = std::get<EncodableMap>(*results[0].arguments());
  // get_if returns null for another type, so this checks that the status is a 32-bit integer
  // before it is read.
  const auto* status = std::get_if<std::int32_t>(&map.at("status"));
  ASSERT_NE(status, nullptr);
  EXPECT_NE(*status, 0);
  EXPECT_FALSE(std::get<std::string>(map.at("message")).empty());
  EXPECT_FALSE(bench->server->object(kBucket, "files/missing.bin"));
}

TEST_F(ObsChannelTest, BadRequestsAreRefusedAndStartNothing) {
  // The cases also fix the order of the checks: with both keys missing, filePath is the one
  // reported. Null or list arguments get the same answer as a map without the key.
  const struct {
    const char* method;
    EncodableValue arguments;
    const char* details;  // nullptr: not implemented
  } cases[] = {
      {"BRIX_Oss_Upload_File", EncodableValue(), "filePath is required"},
      {"BRIX_Oss_Upload_File", engine::EncodableList{"a", "b"}, "filePath is required"},
      {"BRIX_Oss_Upload_File", EncodableMap{{"fileName", "k"}}, "filePath is required"},
      {"BRIX_Oss_Upload_File", EncodableMap{{"filePath", "/x"}}, "fileName is required"},
      {"BRIX_Oss_Upload_File", EncodableMap{{"filePath", std::int32_t{5}}, {"fileName", "k"}},
       "filePath must be a string"},
      {"BRIX_Oss_Upload_File",
       EncodableMap{{"filePath", "/x"}, {"fileName", "k"}, {"autoUpload", std::int64_t{1}}},
       "autoUpload must be a 32-bit integer"},
      {"BRIX_Oss_Upload_File",
       EncodableMap{{"filePath", "/x"}, {"fileName", "k"}, {"cloudId", true}},
       "cloudId must be a string"},
      {"ObsDownloadFile", EncodableMap{{"filePath", "/x"}}, "fileName is required"},
      {"ObsDeleteFile", EncodableMap{{"filePath", "/x"}, {"fileName", "k"}}, nullptr},
  };
  // The server's journal already holds requests of earlier tests; only entries from this position
  // on are examined below.
  const std::size_t journal = bench->server->journal().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details ? c.details : c.method);
    const Answer answer = request(c.method, c.arguments);
    if (c.details == nullptr) {
      // A method that isn't implemented is answered with an empty reply, not with an error
      // envelope.
      EXPECT_TRUE(answer.replyBytes.empty());  // not implemented
      continue;
    }
    EXPECT_EQ(answer.replyBytes, StandardMethodCodec::GetInstance().EncodeErrorEnvelope(
                                     "-1", "arguments invalid", EncodableValue(c.details)));
  }
  // A good request afterwards: its upload ends while one started by a refused request (of a
  // missing file, failing at once) would have ended before it.
  const std::string path = writeLocal("after-refusals.txt", "fine");
  request("BRIX_Oss_Upload_File",
          EncodableMap{{"filePath", path}, {"fileName", "files/after-refusals.txt"}});
  ASSERT_TRUE(waitForResults(1));
  // Looks at progress and result events alike: a refused request that had started something would
  // show up under another fileName.
  for (const auto& event : events) {
    const MethodCall call =
        StandardMethodCodec::GetInstance().DecodeMethodCall(event.data(), event.size());
    const auto& arguments = std::get<EncodableMap>(*call.arguments());
    EXPECT_EQ(arguments.at(EncodableValue("fileName")), EncodableValue("files/after-refusals.txt"))
        << call.method_name();
  }
  for (const test_support::S3Request& stored : bench->server->journal(journal)) {
    EXPECT_NE(stored.path.find("files/after-refusals.txt"), std::string::npos) << stored.path;
  }
  // Must come after the loop over the events: the sentinel has no fileName, and at() would throw
  // on it. Once it has arrived, a second result queued before it would be in the list too.
  sentinelEvent();
  EXPECT_EQ(eventsNamed("OnUploadResult").size(), 1u);
}

TEST_F(ObsChannelTest, ProgressEventsAreThrottledOverAllUploadsTogether) {
  // The callback receives this map by pointer as its user data. The maps outlive their use, as the
  // thread calling it is joined below.
  std::map<std::string, std::string> a{
      {"taskId", "files/a"}, {"filePath", "/a"}, {"fileName", "files/a"}};
  std::map<std::string, std::string> b{
      {"taskId", "files/b"}, {"filePath", "/b"}, {"fileName", "files/b"}};
  // The throttle reads a tick the test moves; setting it forgets any earlier event.
  static std::atomic<std::uint64_t> tick{1'000'000};
  // A guard object, so that the normal clock is restored even when a failed ASSERT leaves the test
  // early; otherwise later tests would run on a tick that stands still.
  struct OnTestClock {
    OnTestClock() {
      SetObsProgressClock([] { return tick.load(); });
    }
    ~OnTestClock() { SetObsProgressClock(nullptr); }
  } onTestClock;
  // The window runs from the last event sent, not from the last call: at 1000100 and 1000199 the
  // gaps to 1000000 are 100 and 199, at 1000200 it is 200. Were dropped calls to restart it, the
  // last gap would be 1 and nothing would be sent. The calls run off the test's own thread, and
  // the join makes the outcome settled before the checks.
  std::thread([&] {
    OnObsUploadProgress(0.1, 10, 100, &a);  // sent
    tick += 100;
    OnObsUploadProgress(0.5, 50, 100, &b);  // another upload, 100 ms later: dropped
    tick += 99;
    OnObsUploadProgress(0.6, 60, 100, &a);  // 199 ms after the one sent: dropped
    tick += 1;
    OnObsUploadProgress(0.2, 200, 1000, &b);  // 200 ms after it: sent
  }).join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, 30000));
  // Position 2 means that exactly two events came before the sentinel, so neither dropped call is
  // merely late.
  ASSERT_EQ(sentinelEvent(), 2u) << "more than two progress events";
  EXPECT_EQ(events[0], encoded("OnUploadProgress", {{"taskId", "files/a"},
                                                    {"filePath", "/a"},
                                                    {"fileName", "files/a"},
                                                    {"totalSize", std::int64_t{100}},
                                                    {"transferredSize", std::int64_t{10}}}));
  EXPECT_EQ(events[1], encoded("OnUploadProgress", {{"taskId", "files/b"},
                                                    {"filePath", "/b"},
                                                    {"fileName", "files/b"},
                                                    {"totalSize", std::int64_t{1000}},
                                                    {"transferredSize", std::int64_t{200}}}));
}

class WithoutMiscThread : public ObsChannelTest {
 protected:
  void SetUp() override {
    // Has to be set before the base SetUp(), which reads it to decide whether to start the thread.
    startMiscThread = false;
    ObsChannelTest::SetUp();
  }
};

TEST_F(WithoutMiscThread, EventsGoOnlyThroughGlobalMiscThreadAndAreDroppedWithoutIt) {
  const std::string path = writeLocal("quiet.txt", "quiet");
  const Answer answer = request("BRIX_Oss_Upload_File",
                                EncodableMap{{"filePath", path}, {"fileName", "files/quiet.txt"}});
  // The reply doesn't depend on the missing thread; only events do.
  EXPECT_EQ(answer.reply.kind, engine::MethodReply::Kind::kSuccess);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return bench->server->object(kBucket, "files/quiet.txt").has_value(); }, 20000));
  // The transfer's thread ends after its result went out (or was dropped).
  ASSERT_TRUE(QTest::qWaitFor([] { return GetObsClient()->transfers.Running() == 0; }, 30000));
  // Checked only after the upload has stored its object and no transfer is running, so an empty
  // list means the events were dropped and not just delayed.
  EXPECT_TRUE(events.empty());

  // Posted from the thread itself, an event is invoked there at once.
  ASSERT_TRUE(misc->Start());
  std::atomic<bool> posted = false;
  ui_framework::ThreadManager::PostTask(ui_framework::kThreadGlobalMisc, [&] {
    PostObsEvent("OnUploadProgress", {{"taskId", "t"}});
    PostObsEvent("", {{"taskId", "ignored"}});
    posted = true;
  });
  // The upload's events aren't kept for later: after the thread starts, the first event to arrive
  // is the one posted here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 30000));
  EXPECT_TRUE(posted);
  EXPECT_EQ(events[0], encoded("OnUploadProgress", {{"taskId", "t"}}));
}

// Standard output captured into a file while it lives.
class CapturedOutput {
 public:
  CapturedOutput() : _path(QDir::temp().filePath("obs-stdout-XXXXXX").toStdString()) {
    // Text still buffered belongs to the real output, so it has to leave before the descriptor is
    // redirected.
    std::fflush(stdout);
    // mkstemp replaces the six X's in place, so _path then holds the real name that text() and the
    // destructor use.
    _file = ::mkstemp(_path.data());
    // Keeps the original output for the destructor. Redirecting the descriptor also catches what
    // other threads and libraries print.
    _saved = ::dup(STDOUT_FILENO);
    ::dup2(_file, STDOUT_FILENO);
  }
  ~CapturedOutput() {
    // Flushed while the descriptor still points at the file, or the captured remainder would
    // appear on the real output.
    std::fflush(stdout);
    ::dup2(_saved, STDOUT_FILENO);
    ::close(_saved);
    ::close(_file);
    ::unlink(_path.c_str());
  }
  std::string text() const {
    // Output to a file is normally fully buffered, so without this flush a waiting test might not
    // see the text.
    std::fflush(stdout);
    return readFile(_path);
  }

 private:
  std::string _path;
  int _file = -1;
  int _saved = -1;
};

TEST_F(ObsChannelTest, ADownloadWritesTheFileAndOnlyPrintsItsOutcome) {
  const std::string bytes = randomBytes(3000, 5);
  request("BRIX_Oss_Upload_File", EncodableMap{{"filePath", writeLocal("source.bin", bytes)},
                                               {"fileName", "files/dl.bin"}});
  ASSERT_TRUE(waitForResults(1));
  const std::size_t eventsBefore = events.size();

  // Starts only after the upload has reported its result, so that the text compared below is the
  // download's alone.
  CapturedOutput output;
  const std::string target = bench->app.path().toStdString() + "/downloaded.bin";
  const Answer answer =
      request("ObsDownloadFile", EncodableMap{{"filePath", target}, {"fileName", "files/dl.bin"}});
  EXPECT_EQ(answer.replyBytes,
            StandardMethodCodec::GetInstance().EncodeSuccessEnvelope("ObsDownloadFile"));
  // No event announces the end of a download, so the test polls the printed text for the line
  // about its part.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return output.text().find("partNum[1]") != std::string::npos; }, 20000))
      << output.text();
  EXPECT_EQ(readFile(target), bytes);
  // The 3000 bytes make a single part starting at byte 0. No line break follows "Download
  // succeeded", so the part count stands on the same line.
  EXPECT_EQ(output.text(),
            "status return is 0(OK)\nDownload succeededpartCount[1]\n"
            "partNum[1],startByte[0],partSize[3000],status[1]\n");
  // The sentinel takes the very next position, so no event came between the upload's result and
  // now.
  EXPECT_EQ(sentinelEvent(), eventsBefore) << "the download sent an event";
}

}  // namespace
