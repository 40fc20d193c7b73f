// Flows of the user's that wait for things other than calls before and between their calls (a
// file dropped on a phone's control window, files picked for the cloud disk) and the push of an
// upload to a phone: the account is switched while one such step is held, as the application
// switches it, and nothing of the flow reaches the next account, neither a call under its token,
// a request to the runner, a task in its transfer list nor a window, toast or notice.
// Over the real object-storage channel, transfer list and cloud-disk state, a stand-in APK tool,
// a fake runner and a loopback fake service that records each call's token.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
#include <stdexcept>

#include "cloud_fixture.h"
#include "commons/detached_task.h"
#include "commons/native/cloud_disk_tools.h"
#include "commons/native/transfer_data_services.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/off_thread.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/upload_copies.h"
#include "gate.h"
#include "provider/transfer_data_for_channel.h"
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

// Returns once the gate has opened, waited for on a worker thread as a long step waits.
QCoro::Task<void> passGate(std::shared_ptr<Gate> gate) {
  auto waiting = offThread([gate] {
    gate->wait();
    return true;
  });
  co_await std::move(waiting);
}

// A gate that lets everything pass.
std::shared_ptr<Gate> openGate() {
  auto gate = std::make_shared<Gate>();
  gate->release();
  return gate;
}

// The hash, once the gate has opened.
QCoro::Task<QString> hashAfterGate(std::shared_ptr<Gate> gate, FileHasher hash, QString path) {
  auto waiting = passGate(std::move(gate));
  co_await std::move(waiting);
  auto hashing = hash(std::move(path));
  co_return co_await std::move(hashing);
}

// A hash that fails once the gate has opened: the file cannot be read.
QCoro::Task<QString> failAfterGate(std::shared_ptr<Gate> gate) {
  auto waiting = passGate(std::move(gate));
  co_await std::move(waiting);
  throw std::runtime_error("the file cannot be read");
}

// The file dialog's choice, returned once the gate has opened.
QCoro::Task<std::vector<PickedFile>> pickAfterGate(std::shared_ptr<Gate> gate,
                                                   std::vector<PickedFile> files) {
  auto waiting = passGate(std::move(gate));
  co_await std::move(waiting);
  co_return files;
}

// The transfer list as the channel reaches it. While the test sets a gate, the queueing of a task
// with a packed copy is held there once the copy is being written.
class HeldQueueing : public TransferDataForChannel {
 public:
  HeldQueueing(TransferDataNotifier& transfers, const std::shared_ptr<Gate>& gate)
      : TransferDataForChannel(transfers), _gate(gate) {}

  QCoro::Task<void> addUploadTask(FileChannel record) override {
    const bool packed = record.fileType != 1;  // an app has no packed copy
    // Writes the copy from here on.
    auto adding = TransferDataForChannel::addUploadTask(std::move(record));
    if (const std::shared_ptr<Gate> gate = _gate; gate != nullptr && packed) {
      auto waiting = passGate(gate);
      co_await std::move(waiting);
    }
    co_await std::move(adding);
  }

 private:
  const std::shared_ptr<Gate>& _gate;  // the test's gate of the moment
};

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
    providers->container.overrideWith<TransferDataServices>([this](ProviderContainer& c) {
      return std::make_unique<HeldQueueing>(c.read<TransferDataNotifier>(), queueGate);
    });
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
  // Where the queueing of a task with a packed copy is held; none: not held.
  std::shared_ptr<Gate> queueGate;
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

// The roads by which a file reaches the cloud disk: picked on the cloud page, picked in the
// cloud file select, or dropped on a phone's control window.
enum class FlowRoad { cloudPage, selectDialog, drop };

// The steps of those roads that wait for something other than a call.
enum class HeldStep {
  picker,         // the file dialog
  hash,           // the first file's hash
  failingHash,    // the first file's hash, which fails
  toolLookup,     // the APK tool's lookup ("aapt2 version")
  apkParse,       // the APK tool's reading of the APK ("aapt2 dump badging")
  copy,           // the packed copy of the text file, written while its task is queued
  runnerCall,     // the runner's answer to one upload request
  failingUpload,  // the runner's answer to the APK's upload request, an error
  uploadResult,   // the save of the record after the runner's result of an auto-upload
};

// One step held open across a switch of account, on every road that has it.
struct HoldPoint {
  const char* name;
  HeldStep step;
  bool stored = false;  // whether the service holds the content already, not as an app
  int runnerCall = 0;   // the upload request held: 1 the APK's, 2 the text's, 3 its packed copy's
  bool picked = true;   // whether the roads of picked files have the step
  bool dropped = true;  // whether the drop has it
};

const char* nameOf(FlowRoad road) {
  switch (road) {
    case FlowRoad::cloudPage:
      return "picked on the cloud page";
    case FlowRoad::selectDialog:
      return "picked in the cloud file select";
    case FlowRoad::drop:
      return "dropped on a phone's window";
  }
  return "";
}

class HeldSteps : public SessionFlows {
 protected:
  void SetUp() override {
    SessionFlows::SetUp();
    installTool("package: name='com.account.one' versionCode='3' versionName='1.3'\n");
  }

  // The named pipe that holds the stand-in tool's runs of `command`, and the file a held run
  // makes.
  QString toolPipe(const QString& command) const { return app.file("tools/hold-" + command); }
  QString toolHeld(const QString& command) const { return app.file("tools/held-" + command); }
  // Lets a held run of the tool go on; later runs are not held.
  void letToolGo(const QString& command) const {
    const QByteArray pipe = QFile::encodeName(toolPipe(command));
    const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);  // fails when none waits
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "\n", 1), 1);
      ::close(fd);
    }
    QFile::remove(toolPipe(command));
    QFile::remove(toolHeld(command));
  }
  int toolRuns() const {
    QFile ran(app.file("tools/ran.txt"));
    return ran.open(QIODevice::ReadOnly) ? int(ran.readAll().count('\n')) : 0;
  }

  // Account 1 takes the road with an APK and a text file (new to this case), the step is held,
  // account 2 logs in, the step is let go; then nothing of account 1's files reaches account 2.
  void holdAcrossASwitch(const HoldPoint& point, FlowRoad road, int round) {
    const auto held = std::make_shared<Gate>();
    gate = point.step == HeldStep::hash && road == FlowRoad::drop ? held : openGate();
    logIn(kFirstToken);
    const QByteArray apk = "an app of account 1, round " + QByteArray::number(round);
    const QByteArray text = "notes of account 1, round " + QByteArray::number(round);
    const std::vector<PickedFile> files{{file("game.apk", apk), "game.apk", apk.size()},
                                        {file("notes.txt", text), "notes.txt", text.size()}};
    serve(md5Of(apk), point.stored);

    // How the held step is seen to have begun, and how it is let go.
    std::function<bool()> begun = [held] { return held->arrived() == 1; };
    std::function<void()> letGo = [held] { held->release(); };
    FileHasher hasher = file_select_road::streamedMd5;
    switch (point.step) {
      case HeldStep::picker:
        break;  // below
      case HeldStep::hash:
        hasher = [held](QString path) {
          return hashAfterGate(held, file_select_road::streamedMd5, std::move(path));
        };
        break;
      case HeldStep::failingHash:
        hasher = [held](QString) { return failAfterGate(held); };
        break;
      case HeldStep::toolLookup:
      case HeldStep::apkParse: {
        const QString command = point.step == HeldStep::toolLookup ? "version" : "dump";
        ASSERT_EQ(::mkfifo(QFile::encodeName(toolPipe(command)).constData(), 0600), 0);
        begun = [this, command] { return QFile::exists(toolHeld(command)); };
        letGo = [this, command] { letToolGo(command); };
        break;
      }
      case HeldStep::copy:
        queueGate = held;
        break;
      case HeldStep::runnerCall:
      case HeldStep::failingUpload: {
        auto requests = std::make_shared<int>(0);
        runner.hold = [requests, n = point.runnerCall](const engine::MethodCall& call) {
          return call.method_name() == "BRIX_Oss_Upload_File" && ++*requests == n;
        };
        begun = [this] { return !runner.held.empty(); };
        letGo = [this, fails = point.step == HeldStep::failingUpload] {
          if (fails) {
            runner.held.front()->Error("upload", "the object store refused the part");
          } else {
            runner.held.front()->Success(engine::EncodableValue("BRIX_Oss_Upload_File"));
          }
        };
        break;
      }
      case HeldStep::uploadResult:
        service.route("POST", "/api/cloudDisk/userFile",
                      [held](const fake_service::RecordedRequest&) {
                        held->wait();
                        auto answer = fake_service::Reply::envelope(200, nullptr);
                        answer.headers.emplace_back("Connection", "close");
                        return answer;
                      });
        break;
    }

    auto done = std::make_shared<bool>(false);
    // Whatever ends the case, nothing stays held and the road ends within it.
    const auto release = qScopeGuard([&] {
      held->release();
      letToolGo("version");
      letToolGo("dump");
      for (const auto& result : runner.held) {
        if (!result->answered()) result->Success();
      }
      runner.hold = nullptr;
      runner.held.clear();
      queueGate = nullptr;
      EXPECT_TRUE(eventually([&] { return *done; })) << "the road never ended";
    });
    if (road == FlowRoad::drop) {
      Json list = Json::array();
      for (const PickedFile& picked : files) {
        list.push_back({{"filePath", utf8(picked.path)},
                        {"extension", utf8("." + QFileInfo(picked.name).suffix())},
                        {"fileName", utf8(picked.name)}});
      }
      startDetached(runToEnd(WindowsObsChannel::instance().dragUploadFile("pod-7", list), done));
    } else {
      const FileRoadVariant variant =
          road == FlowRoad::cloudPage ? FileRoadVariant::cloudPage : FileRoadVariant::selectDialog;
      if (point.step == HeldStep::picker) {
        FilePicker picker = [held, files] { return pickAfterGate(held, files); };
        startDetached(runToEnd(
            file_select_road::selectFile(variant, providers->container, std::move(picker)), done));
      } else {
        startDetached(runToEnd(
            file_select_road::uploadPicked(variant, providers->container, files, hasher), done));
      }
    }
    if (point.step == HeldStep::uploadResult) {
      // The drop has asked for the upload; the runner tells that the APK is in storage.
      ASSERT_TRUE(eventually([&] { return *done; })) << "the drop never ended";
      const QString md5 = md5Of(apk);
      const QString taskId = "files/" + md5 + ".apk";
      runner.send("OnUploadResult", EncodableMap{{"taskId", utf8(taskId)},
                                                 {"filePath", utf8(files[0].path)},
                                                 {"fileName", utf8(taskId)},
                                                 {"status", std::int32_t{0}},
                                                 {"message", "Upload succeeded"},
                                                 {"autoUploadStatus", std::int64_t{1}},
                                                 {"autoUploadCloudId", "pod-7"},
                                                 {"autoUploadFileMd5", utf8(md5)}});
    }
    ASSERT_TRUE(eventually(begun)) << "the held step never began";

    const QStringList shownBefore = shown.drain();
    const int toolRunsBefore = toolRuns();
    logIn(kSecondToken);
    const qsizetype callsBefore = qsizetype(service.requestCount());
    const std::size_t runnerCallsBefore = runner.calls.size();
    Publications<TransferDataNotifier> published(transfers());
    letGo();
    // The road ends; the result's handling ends with the transfer list letting its task go.
    ASSERT_TRUE(eventually([&] {
      return point.step == HeldStep::uploadResult ? published.count > 0 : *done;
    })) << "the flow never ended";
    bridge_test::messengerRoundTrip();
    // A call of account 2's own: any call of the flow went out before it.
    test_support::runTask(cloud_module::cloudDisk());

    EXPECT_EQ(callsWithTokens().mid(callsBefore),
              QStringList{"GET /api/cloudDisk/sumStorage " + kSecondToken})
        << "account 1's files reached the service after the switch";
    EXPECT_EQ(runner.calls.size(), runnerCallsBefore) << "the runner was asked after the switch";
    EXPECT_EQ(toolRuns(), toolRunsBefore) << "the APK tool ran for account 1 after the switch";
    EXPECT_TRUE(transfers().state().uploadFileList.empty())
        << "account 1's file was queued in account 2's transfer list";
    EXPECT_EQ(QDir(upload_copies::folder()).entryList({"*.tar"}, QDir::Files), QStringList());
    EXPECT_EQ(shown.drain(), shownBefore) << "account 2 was shown account 1's flow";
    EXPECT_EQ(OverlayHost::instance().dialogTags(), QStringList());
    EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
  }
};

TEST_F(HeldSteps, AStepHeldAcrossASwitchOfAccountLetsNothingOfTheFlowReachTheNextAccount) {
  const HoldPoint points[] = {
      {.name = "the file dialog's return", .step = HeldStep::picker, .dropped = false},
      {.name = "the hash", .step = HeldStep::hash},
      {.name = "a hash that fails", .step = HeldStep::failingHash, .dropped = false},
      {.name = "the APK tool's lookup", .step = HeldStep::toolLookup},
      {.name = "the APK tool's reading", .step = HeldStep::apkParse},
      {.name = "the APK tool's lookup for stored content",
       .step = HeldStep::toolLookup,
       .stored = true},
      {.name = "the APK tool's reading for stored content",
       .step = HeldStep::apkParse,
       .stored = true},
      {.name = "the text's packed copy", .step = HeldStep::copy},
      {.name = "the runner's answer for the APK", .step = HeldStep::runnerCall, .runnerCall = 1},
      {.name = "the runner's answer for the text", .step = HeldStep::runnerCall, .runnerCall = 2},
      {.name = "the runner's answer for the text's packed copy",
       .step = HeldStep::runnerCall,
       .runnerCall = 3},
      {.name = "a failing upload", .step = HeldStep::failingUpload, .runnerCall = 1},
      {.name = "the save of an auto-upload's record",
       .step = HeldStep::uploadResult,
       .picked = false},
  };
  int round = 0;
  for (const HoldPoint& point : points) {
    for (const FlowRoad road : {FlowRoad::cloudPage, FlowRoad::selectDialog, FlowRoad::drop}) {
      if (!(road == FlowRoad::drop ? point.dropped : point.picked)) continue;
      SCOPED_TRACE(std::string(point.name) + ", " + nameOf(road));
      holdAcrossASwitch(point, road, ++round);
    }
  }
}

}  // namespace
}  // namespace cloud_test
