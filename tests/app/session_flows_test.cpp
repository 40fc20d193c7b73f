// Flows of the user's that hash a file before their first call (a file dropped on a phone's
// control window, a file picked for the cloud disk) and the push of an upload to a phone: the
// account is switched while the hash is held, as the application switches it, and nothing of the
// flow reaches the next account, neither a call under its token nor a window, toast or notice.
// Over the real object-storage channel, transfer list and cloud-disk state, a fake runner and a
// loopback fake service that records each call's token.
#include "cloud_fixture.h"
#include "commons/detached_task.h"
#include "commons/native/cloud_disk_tools.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/overlay/overlay_host.h"
#include "gate.h"
#include "provider/user_data.h"
#include "provider/user_session_services.h"
#include "screen/cloud/file_select_road.h"
#include "shell/session_overlays.h"

namespace cloud_test {
namespace {

using bridge_test::EncodableMap;
using test_support::Gate;

const QString kFirstToken = "token-of-account-1";
const QString kSecondToken = "token-of-account-2";

// What a session's end clears of the cloud disk, as the application's session services do; the
// device page's steps have nothing to clear here.
class CloudSessionServices : public UserSessionServices {
 public:
  explicit CloudSessionServices(ProviderContainer& container) : _container(container) {}

  QCoro::Task<void> showDevicePage() override { co_return; }
  QCoro::Task<void> resetDeviceTree() override { co_return; }
  QCoro::Task<void> cleanDeviceData() override { co_return; }
  QCoro::Task<void> clearDevicesData() override { co_return; }
  QCoro::Task<void> clearCloudAccount() override {
    _container.read<DeviceCloudNotifier>().clearAccount();
    co_return;
  }
  QCoro::Task<void> clearUploads() override {
    _container.read<TransferDataNotifier>().removeAllUploadTasks();
    co_return;
  }
  QCoro::Task<void> clearSelectedDeviceCloudIds() override { co_return; }
  void tellRunnerUser(const QString&) override {}
  QCoro::Task<void> requestLogout() override { co_return; }

 private:
  ProviderContainer& _container;
};

// The hash, once the gate has opened (waited for on a worker thread, as a long hash runs).
QCoro::Task<QString> hashAfterGate(std::shared_ptr<Gate> gate, FileHasher hash, QString path) {
  auto waiting = offThread([gate] {
    gate->wait();
    return true;
  });
  co_await std::move(waiting);
  auto hashing = hash(std::move(path));
  co_return co_await std::move(hashing);
}

// The cloud disk's tools as installed, with their hash held at the test's gate.
class HeldHashTools : public CloudDiskTools {
 public:
  explicit HeldHashTools(const std::shared_ptr<Gate>& gate)
      : _gate(gate), _tools(CloudDiskTools::installed()) {
    CloudDiskTools::install(this);
  }
  ~HeldHashTools() override { CloudDiskTools::install(_tools); }

  QCoro::Task<QString> computeMd5(QString path) override {
    return hashAfterGate(
        _gate, [tools = _tools](QString p) { return tools->computeMd5(p); }, std::move(path));
  }
  QCoro::Task<std::optional<QString>> getAaptApp(QString folder) override {
    return _tools->getAaptApp(std::move(folder));
  }
  QCoro::Task<std::optional<ApkFacts>> parseApk(QString aaptPath, QString file) override {
    return _tools->parseApk(std::move(aaptPath), std::move(file));
  }
  QWidget* buildUploadProgressDialog() override { return _tools->buildUploadProgressDialog(); }

 private:
  const std::shared_ptr<Gate>& _gate;  // the test's gate of the moment
  CloudDiskTools* _tools;
};

// Runs a flow to its end, whatever it ends with; `done` is set then.
QCoro::Task<void> runToEnd(QCoro::Task<void> flow, std::shared_ptr<bool> done) {
  try {
    co_await std::move(flow);
  } catch (...) {
    // A drop ends with the end of its session (CallOfEndedSession) or with its own failure.
  }
  *done = true;
}

class SessionFlows : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    providers->container.overrideWith<UserSessionServices>(
        [](ProviderContainer& c) { return std::make_unique<CloudSessionServices>(c); });
    // As the application's shell ties them: each session's overlays go with it.
    overlays = tieOverlaysToSession(session());
    heldTools = std::make_unique<HeldHashTools>(gate);
  }
  void TearDown() override {
    gate->release();
    heldTools.reset();
    test_support::runTask(session().switchUser());
    overlays = {};
    CloudTest::TearDown();
  }

  UserDataNotifier& session() { return providers->container.read<UserDataNotifier>(); }
  // Switches to the account as every login path does: the running session cleared first.
  void logIn(const QString& token) {
    test_support::runTask(session().switchUser());
    session().login({.token = token});
  }

  // The calls that reached the service: method, path and the token they carried.
  QStringList callsWithTokens() const {
    QStringList lines;
    for (const auto& request : service.requests()) {
      lines << QString::fromStdString(request.method + " " + request.path + " " +
                                      request.header("Authorization"));
    }
    return lines;
  }

  // The service's answers: the content stored already or not, and the steps after it.
  void serve(const QString& md5, bool stored) {
    reply("GET", "/api/cloudDisk/getCloudDiskFile", 200,
          stored ? Json{{"fileMd5", utf8(md5)},
                        {"hwFileUrl", "obs://bucket/files/x"},
                        {"fileName", utf8(md5 + ".txt")}}
                 : Json(nullptr));
    reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
    reply("GET", "/api/cloudDisk/userFile/page", 200,
          Json::array({{{"id", "u1"}, {"fileMd5", utf8(md5)}, {"fileType", 2}}}));
    reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
    reply("GET", "/api/cloudDisk/sumStorage", 200, {{"useDisk", 0}, {"totalDisk", 0}});
  }

  // The hash of the flows, held until the gate opens; a new gate for each case.
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::unique_ptr<HeldHashTools> heldTools;
  Subscription overlays;
};

// A flow of the user's on one file: dropped on a phone's window, or picked on one of the cloud
// screens.
struct FlowCase {
  const char* name;
  std::optional<FileRoadVariant> picked;  // none: dropped
  bool stored;                            // whether the service holds the content already
};

TEST_F(SessionFlows, AFileWhoseHashEndsAfterASwitchOfAccountReachesNothingOfTheNextAccount) {
  const FlowCase cases[] = {
      {"a dropped file the service holds", std::nullopt, true},
      {"a dropped new file", std::nullopt, false},
      {"a file picked on the cloud page that the service holds", FileRoadVariant::cloudPage, true},
      {"a new file picked in the cloud file select", FileRoadVariant::selectDialog, false},
      {"a file picked in the cloud file select that the service holds",
       FileRoadVariant::selectDialog, true},
  };
  int round = 0;
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    gate = std::make_shared<Gate>();
    logIn(kFirstToken);
    const QByteArray bytes = "notes of account 1, round " + QByteArray::number(++round);
    const PickedFile picked{file("notes.txt", bytes), "notes.txt", bytes.size()};
    serve(md5Of(bytes), c.stored);
    service.clearRequests();
    runner.calls.clear();
    const QStringList shownBefore = shown.drain();

    auto done = std::make_shared<bool>(false);
    if (c.picked) {
      FileHasher hash = [held = gate](QString path) {
        return hashAfterGate(held, file_select_road::streamedMd5, std::move(path));
      };
      startDetached(runToEnd(file_select_road::uploadPicked(*c.picked, providers->container,
                                                            {picked}, std::move(hash)),
                             done));
    } else {
      const Json fileList = Json::array({{{"filePath", utf8(picked.path)},
                                          {"extension", ".txt"},
                                          {"fileName", utf8(picked.name)}}});
      startDetached(
          runToEnd(WindowsObsChannel::instance().dragUploadFile("pod-7", fileList), done));
    }
    ASSERT_TRUE(eventually([&] { return gate->arrived() == 1; })) << "the hash never began";

    logIn(kSecondToken);
    gate->release();
    ASSERT_TRUE(eventually([&] { return *done; })) << "the flow never ended";

    EXPECT_EQ(callsWithTokens(), QStringList()) << "calls went out after the switch";
    EXPECT_TRUE(runner.calls.empty()) << "the runner was asked to upload";
    EXPECT_TRUE(transfers().state().uploadFileList.empty());
    EXPECT_EQ(shown.drain(), shownBefore) << "account 2 was shown account 1's flow";
    EXPECT_EQ(OverlayHost::instance().dialogTags(), QStringList());
    EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
  }
}

// An upload started by a drop in account 1's session reports its result after the switch: the
// file is not listed, nor pushed to account 1's phone under account 2's token.
TEST_F(SessionFlows, AnUploadOfAnEndedSessionIsPushedNowhereWhenItsResultArrives) {
  logIn(kFirstToken);
  const QByteArray bytes = "a photo of account 1";
  const QString md5 = md5Of(bytes);
  const QString taskId = "files/" + md5 + ".png";
  const QString path = file("photo.png", bytes);
  serve(md5, false);
  const UploadOutcome outcome = test_support::runTask(WindowsObsChannel::instance().uploadFile(
      path, "photo.png", md5, ".png", bytes.size(), 1, "pod-7"));
  EXPECT_EQ(outcome.failure, nullptr);
  ASSERT_EQ(runner.calls.size(), 2u);
  const QStringList shownBefore = shown.drain();

  logIn(kSecondToken);
  service.clearRequests();
  for (const QString& part : {taskId, "files/" + md5 + ".tar"}) {
    runner.send("OnUploadResult", EncodableMap{{"taskId", utf8(taskId)},
                                               {"filePath", utf8(path)},
                                               {"fileName", utf8(part)},
                                               {"status", std::int32_t{0}},
                                               {"message", "Upload succeeded"},
                                               {"autoUploadStatus", std::int64_t{1}},
                                               {"autoUploadCloudId", "pod-7"},
                                               {"autoUploadFileMd5", utf8(md5)}});
  }
  // A call of account 2's own after the results: any call of their handling went out before it.
  test_support::runTask(cloud_module::cloudDisk());
  EXPECT_EQ(callsWithTokens(), QStringList{"GET /api/cloudDisk/sumStorage " + kSecondToken});
  EXPECT_EQ(shown.drain(), shownBefore);
}

}  // namespace
}  // namespace cloud_test
