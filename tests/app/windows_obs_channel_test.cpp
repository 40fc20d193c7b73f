// The application's end of the object-storage channel over a real messenger and a fake runner:
// the upload requests of a cloud-disk file, the runner's events, files dropped on a phone's
// control window and pushing an uploaded file to a phone, against a loopback fake service.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "bridge_fakes.h"
#include "bridge_fixture.h"
#include "commons/executable_folder.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/native/windows_obs_channel.h"
#include "commons/utils/overlay/overlay_host.h"
#include "engine/messaging/channel_exceptions.h"
#include "fake_service.h"
#include "run_task.h"
#include "temp_app_dir.h"

namespace bridge_test {
namespace {

using engine::MethodReply;

// Lower-case hex, 32 digits for an MD5. Task ids, the names of packed parts and the lookups at the
// service are all built from this text, and one test cuts exactly 32 characters out of a query to
// get it back.
QString md5Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::string utf8(const QString& text) { return text.toStdString(); }

// One upload request as the runner must receive it.
EncodableValue uploadRequest(const QString& taskId, const QString& filePath,
                             const QString& fileName, std::int32_t autoUpload,
                             const QString& cloudId, const QString& fileMd5) {
  // The map is compared whole with what the runner received, so an extra key or a value of another
  // type fails the test. autoUpload goes in as a 32-bit integer, although upload() hands the
  // channel a 64-bit one.
  return EncodableMap{{"taskId", utf8(taskId)},     {"filePath", utf8(filePath)},
                      {"fileName", utf8(fileName)}, {"autoUpload", autoUpload},
                      {"cloudId", utf8(cloudId)},   {"fileMd5", utf8(fileMd5)}};
}

// Puts the channel between fakes: one runner at the far end of the object-storage channel, one at
// the far end of the manager channel, an HTTP service on loopback, and two recording fakes behind
// the providers. A test scripts the answers first, then calls upload() or sends an event, and for
// work that goes on after the send it waits on shown messages, recorded calls or requests before
// comparing.
class ObsChannel : public testing::Test {
 protected:
  void SetUp() override {
    hub();
    WindowsObsChannel::instance();
    WindowsManagerChannel::initialize();
    // The log file that appLog() reads lies in this folder.
    QDir(app.path()).mkpath("logs");
    Global::fileHost = "http://files.example/";
    service.start();
    // The service is started before its address is asked for, and the address is set before a test
    // can cause a request.
    Global::apiBase = QString::fromStdString(service.baseUrl());
    provide();
  }
  void TearDown() override {
    // These globals outlive the fixture, so without clearing them a later test in the same process
    // would start with the hosts of this one.
    Global::fileHost.clear();
    Global::apiBase.clear();
  }

  // Replaces both services by fakes and keeps plain pointers to them, while the container's side
  // owns the objects. The pointers are set inside the factories, so they mean nothing until those
  // have run.
  void provide() {
    providers = std::make_unique<AppProviders>();
    providers->container.overrideWith<TransferDataServices>([this](ProviderContainer&) {
      auto made = std::make_unique<FakeTransfers>();
      transfers = made.get();
      return made;
    });
    providers->container.overrideWith<DeviceCloudServices>([this](ProviderContainer&) {
      auto made = std::make_unique<FakeCloudDisk>();
      cloud = made.get();
      return made;
    });
    // The results are dropped on purpose: these reads are here to run the factories above, so that
    // transfers and cloud are set before a test uses them.
    providers->container.read<TransferDataServices>();
    providers->container.read<DeviceCloudServices>();
  }

  // A file in the application folder; returns its path.
  QString file(const QString& name, const QByteArray& bytes) const {
    return app.write("drops/" + name, bytes);
  }

  // Runs the upload task to its end and returns the exception it failed with, or null on success.
  // The md5 and size are passed on as the caller gives them, and the display name is a fixed text
  // plus the extension, so it differs from the name on disk.
  std::exception_ptr upload(const QString& path, const QString& md5, const QString& extension,
                            std::int64_t size, std::int64_t autoUpload = 0,
                            const QString& cloudId = {}) {
    return test_support::runTask(WindowsObsChannel::instance().uploadFile(path, "名字" + extension,
                                                                          md5, extension, size,
                                                                          autoUpload, cloudId))
        .failure;
  }

  // Scripts the answer for one method and path; the query takes no part in it. The header asks for
  // the connection to be closed after the answer, so a later request does not depend on an earlier
  // one's connection.
  void reply(const std::string& method, const std::string& path, int code, const Json& data,
             const std::string& msg = "success") {
    auto answer = fake_service::Reply::envelope(code, data, msg);
    answer.headers.emplace_back("Connection", "close");
    service.reply(method, path, answer);
  }

  // The requests that reached the service: method, path and body.
  QStringList served() const {
    // The query is left out, so a test that cares about it looks at the request's target instead.
    // A request without a body gives just method and path, with no trailing blank.
    QStringList lines;
    for (const auto& request : service.requests()) {
      lines << QString::fromStdString(request.method + " " + request.path +
                                      (request.body.empty() ? "" : " " + request.body));
    }
    return lines;
  }

  // Flushes first, so that lines still buffered are in the file when it is read. A log that cannot
  // be opened gives an empty string.
  QString appLog() const {
    BrixLogs::flush();
    QFile log(app.file("logs/rendering.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }

  // Declared first and therefore destroyed last: the folder outlasts the service, the runners and
  // the providers declared below it.
  test_support::TempAppDir app;
  ShownMessages shown;
  FakeTools tools;
  FakeRunner runner{kObsChannel};
  FakeRunner manager{kManagerChannel};
  fake_service::FakeService service;
  std::unique_ptr<AppProviders> providers;
  // Not owned. Both pointers dangle once providers is reset, so a test that does this must not
  // touch them afterwards.
  FakeTransfers* transfers = nullptr;
  FakeCloudDisk* cloud = nullptr;
};

TEST_F(ObsChannel, AFileIsQueuedAndEachOfItsPartsRequestedUnderOneTaskId) {
  // With a tool path set, the app cases get past the check for the tool; what the tool reports is
  // set for each case in the loop.
  tools.aapt = app.file("aapt2");
  // storage is the size in units of 1024 bytes, rounded to the nearest: 1536 gives 2, 1535 gives
  // 1, 512 gives 1 and 10 gives 0. A version code counts as a number only if the whole text is
  // one, so "12" becomes 12 and "v12" becomes null.
  const struct {
    const char* name;
    QString extension;
    int size;
    std::optional<ApkFacts> apk;
    std::int64_t fileType;
    std::int64_t storage;
    Json versionCode;
    Json versionName;
    Json package;
  } cases[] = {
      {"plain file", ".txt", 1536, std::nullopt, 2, 2, nullptr, nullptr, nullptr},
      {"image", ".png", 1535, std::nullopt, 3, 1, nullptr, nullptr, nullptr},
      {"upper-case extension is not an image", ".PNG", 512, std::nullopt, 2, 1, nullptr, nullptr,
       nullptr},
      {"parsed app", ".apk", 4096, ApkFacts{"com.example.app", "12", "1.2"}, 1, 4, 12, "1.2",
       "com.example.app"},
      {"app whose version code is no number", ".xapk", 10, ApkFacts{"com.x", "v12", std::nullopt},
       1, 0, nullptr, nullptr, "com.x"},
      // An .apk the tool cannot read is still an app: no tar beside it.
      {"apk that does not parse", ".apk", 0, std::nullopt, 1, 0, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tools.apk = c.apk;
    // The cases share one fixture, so the recordings are emptied between them. The queue of
    // transfers is not emptied and still holds the tasks of earlier cases.
    runner.calls.clear();
    transfers->log.clear();
    // Adding the case name gives each case its own md5, so none is taken for a task already
    // queued. It also makes the file longer than the size passed on: the image has 1540 bytes,
    // which would round to 2, while the expected storage of 1 follows from the passed 1535.
    const QByteArray bytes = QByteArray(c.size, 'x') + c.name;
    const QString md5 = md5Of(bytes);
    const QString path = file(QString(c.name) + c.extension, bytes);
    const QString taskId = "files/" + md5 + c.extension;

    EXPECT_EQ(upload(path, md5, c.extension, c.size), nullptr);

    const Json record = {{"filePath", utf8(path)},
                         {"fileMd5", utf8(md5)},
                         {"md5Name", utf8(md5 + c.extension)},
                         {"fileName", utf8(taskId)},
                         {"appName", utf8("名字" + c.extension)},
                         {"versionCode", c.versionCode},
                         {"versionName", c.versionName},
                         {"package", c.package},
                         {"imgUrl", nullptr},
                         {"fileUrl", utf8("http://files.example/" + taskId)},
                         {"fileSize", c.size},
                         {"storage", c.storage},
                         {"fileType", c.fileType}};
    EXPECT_EQ(transfers->log, QStringList{"addUploadTask " + dump(record)});

    // The task id doubles as the name of the uploaded object, so it appears twice in the first
    // request.
    std::vector<EncodableValue> expected{uploadRequest(taskId, path, taskId, 0, "", md5)};
    // Files other than apps are also requested as a tar lying beside the source. That request has
    // its own path and name but keeps the task id and the md5 of the source file, which is what
    // ties the two parts together.
    if (c.fileType != 1) {
      expected.push_back(uploadRequest(taskId, app.file("drops/" + md5 + ".tar"),
                                       "files/" + md5 + ".tar", 0, "", md5));
    }
    // Has to be fatal, because the loop below indexes the recorded calls by the expected count.
    ASSERT_EQ(runner.calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(runner.calls[i].method, "BRIX_Oss_Upload_File");
      EXPECT_EQ(runner.calls[i].arguments, expected[i])
          << engine::DescribeValue(runner.calls[i].arguments);
    }
  }
  const QString added = "toast 添加传输任务成功，请至传输列表查看进度";
  // One message for each of the six cases; they were left to collect during the loop.
  EXPECT_EQ(shown.drain(6), QStringList(6, added));
}

TEST_F(ObsChannel, AnAutoUploadCarriesItsPhoneInEveryRequest) {
  const QByteArray bytes = "picture";
  const QString md5 = md5Of(bytes);
  const QString path = file("p.jpg", bytes);
  EXPECT_EQ(upload(path, md5, ".jpg", bytes.size(), 1, "pod-9"), nullptr);
  // A picture is not an app, so there is a request for the file and one for its tar. Both must
  // name the phone, and both carry the task id that ends in .jpg.
  ASSERT_EQ(runner.calls.size(), 2u);
  for (const RunnerCall& call : runner.calls) {
    const EncodableMap& map = std::get<EncodableMap>(call.arguments);
    EXPECT_EQ(map.at("autoUpload"), EncodableValue(std::int32_t{1}));
    EXPECT_EQ(map.at("cloudId"), EncodableValue("pod-9"));
    EXPECT_EQ(map.at("taskId"), EncodableValue(utf8("files/" + md5 + ".jpg")));
  }
}

TEST_F(ObsChannel, ATaskAlreadyQueuedReturnsAtOnce) {
  const QString md5 = md5Of("same");
  // A queued task is recognised by its file name, made of files/, the md5 and the extension. The
  // display name and the path on disk differ from it and play no part.
  transfers->queued.push_back(FileChannel{.fileName = "files/" + md5 + ".txt"});
  EXPECT_EQ(upload(file("a.txt", "same"), md5, ".txt", 4), nullptr);
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_TRUE(transfers->log.isEmpty());
  EXPECT_TRUE(shown.drain().isEmpty());
}

TEST_F(ObsChannel, AnApkWithoutTheToolIsNeitherQueuedNorUploaded) {
  const QString md5 = md5Of("apk");
  // The fixture leaves the tool path unset here. The failure comes before the task is queued, so
  // no entry is left behind in the transfer list.
  const std::exception_ptr failure = upload(file("a.apk", "apk"), md5, ".apk", 3);
  ASSERT_NE(failure, nullptr);
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "aapt not found");
  }
  // Looked for beside the program, never in the application folder.
  EXPECT_EQ(tools.log, QStringList{"getAaptApp " + programFolder()});
  EXPECT_TRUE(transfers->log.isEmpty());
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(shown.drain(1), QStringList{"toast ✗ 未找到APK解析工具"});
}

TEST_F(ObsChannel, AnErrorAnswerEndsTheUploadWithTheExceptionAsItsValue) {
  // Answers the request with an error instead of the fake's usual reply. The test then expects the
  // same code and details in the exception that ends the upload.
  runner.answer = [](const engine::MethodCall&, engine::MethodResult& result) {
    result.Error("-1", "arguments invalid", EncodableValue("filePath is required"));
  };
  const QString md5 = md5Of("text");
  const std::exception_ptr failure = upload(file("t.txt", "text"), md5, ".txt", 4);
  ASSERT_NE(failure, nullptr);
  try {
    std::rethrow_exception(failure);
  } catch (const engine::PlatformException& error) {
    EXPECT_EQ(error.code(), "-1");
    EXPECT_EQ(error.details(), EncodableValue("filePath is required"));
  }
  EXPECT_EQ(runner.calls.size(), 1u);  // the packed part is not requested
  // Queueing comes before the first request, so the task stays in the list after the failure,
  // while the message about a task added is not shown.
  EXPECT_EQ(transfers->queued.size(), 1u);
  EXPECT_TRUE(shown.drain().isEmpty());
}

TEST_F(ObsChannel, WithoutTheProviderReferenceNothingIsSentButTheToastIsShown) {
  // Destroys the container together with both fakes, so this test must leave transfers and cloud
  // alone. The assertion that follows makes sure the global reference has really gone, as the case
  // would otherwise test an ordinary upload.
  providers.reset();
  ASSERT_EQ(Global::ref, nullptr);
  const QString md5 = md5Of("text");
  EXPECT_EQ(upload(file("t.txt", "text"), md5, ".txt", 4), nullptr);
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(shown.drain(1), QStringList{"toast 添加传输任务成功，请至传输列表查看进度"});
}

TEST_F(ObsChannel, ProgressAndDownloadEventsGoToTheTransferListAndAreAnsweredWithNull) {
  const EncodableMap progress{{"taskId", "files/a.txt"},
                              {"filePath", "/tmp/a.txt"},
                              {"fileName", "files/a.txt"},
                              {"totalSize", std::int64_t{100}},
                              {"transferredSize", std::int64_t{40}}};
  // The arguments are a well-formed map, a plain string, a map whose key is no text, and nothing
  // at all under an unknown method. The runner gets a null success for each of them, whether or
  // not the event could be used.
  for (const auto& [method, arguments] : std::vector<std::pair<std::string, EncodableValue>>{
           {"OnUploadProgress", progress},
           {"OnDownloadProgress", "{}"},
           {"OnDownloadProgress", EncodableMap{{std::int32_t{1}, "no text key"}}},
           {"Unknown", {}}}) {
    const MethodReply reply = runner.send(method, arguments);
    EXPECT_EQ(reply.kind, MethodReply::Kind::kSuccess);
    EXPECT_TRUE(reply.result.IsNull());
  }
  // The string is forwarded as it is, while the map with the number key and the unknown method
  // leave no entry. The keys come out in alphabetical order, not in the order in which the map was
  // written above.
  EXPECT_EQ(transfers->log,
            QStringList({R"(onUploadProgress {"fileName":"files/a.txt","filePath":"/tmp/a.txt",)"
                         R"("taskId":"files/a.txt","totalSize":100,"transferredSize":40})",
                         R"(onDownloadProgress "{}")"}));
  // This word opens the error reports in the log, so its absence shows that the unusable events
  // were dropped without a report.
  EXPECT_FALSE(appLog().contains("DuVodora"));
}

// An event as the runner sends it at the end of an upload. The task id has the same form as the
// name listTask() queues, so an event and a listing made with one md5 belong together.
EncodableMap uploadResult(std::int64_t autoUpload, const char* cloudId, const QString& md5) {
  return {{"taskId", utf8("files/" + md5 + ".txt")},
          {"filePath", "/tmp/a.txt"},
          {"fileName", utf8("files/" + md5 + ".txt")},
          {"status", std::int32_t{0}},
          {"message", "Upload succeeded"},
          {"autoUploadStatus", autoUpload},
          {"autoUploadCloudId", cloudId},
          {"autoUploadFileMd5", utf8(md5)}};
}

Json userFile(const char* id, const QString& md5) {
  return {{"id", id}, {"appName", "a.txt"}, {"fileMd5", utf8(md5)}, {"fileType", 2}};
}

// The task of uploadResult's events in the transfer list, as the upload queued it.
void listTask(FakeTransfers& transfers, const QString& md5) {
  transfers.queued.push_back(FileChannel{.fileName = "files/" + md5 + ".txt"});
}

// A result of a task the transfer list does not hold (cancelled, or of a session that ended and
// emptied the list) pushes nothing either.
TEST_F(ObsChannel, AResultWithoutAutoUploadOrOfAnUnlistedTaskOnlyReachesTheTransferList) {
  const QString md5 = md5Of("x");
  // Asks for a push and names a phone, so the missing list entry is the one thing that holds the
  // push back. It must be sent before listTask().
  runner.send("OnUploadResult", uploadResult(1, "pod-9", md5));  // its task is not listed
  listTask(*transfers, md5);
  // With the task now listed, the first event has a phone but no auto-upload, and the second has
  // auto-upload but an empty phone. Either lack is enough to prevent a push.
  for (const auto& event : {uploadResult(0, "pod-9", md5), uploadResult(1, "", md5)}) {
    runner.send("OnUploadResult", event);
  }
  EXPECT_TRUE(eventually([&] { return transfers->log.size() == 3; }));
  EXPECT_TRUE(transfers->log[0].startsWith("onUploadResult {\"autoUploadCloudId\":\"pod-9\""));
  // An auto-upload result sent after them: once its push is shown, the three before it have been
  // handled, and only its own requests reached the service.
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array({userFile("f2", md5)}));
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  runner.send("OnUploadResult", uploadResult(1, "pod-9", md5));
  EXPECT_EQ(shown.drain(1), QStringList{"notice success 文件已上传到云手机"});
  EXPECT_EQ(served(), QStringList({"GET /api/cloudDisk/userFile/page",
                                   R"(POST /api/cloudDisk/filePush {"bdyCode":null,)"
                                   R"("bdyCodeList":["pod-9"],"id":"f2"})"}));
}

TEST_F(ObsChannel, AnAutoUploadResultPushesTheFileWithThatMd5ToThePhone) {
  const QString md5 = md5Of("x");
  listTask(*transfers, md5);
  // The wanted file comes second, so taking the first entry of the listing would push f1 and fail
  // the test.
  reply("GET", "/api/cloudDisk/userFile/page", 200,
        Json::array({userFile("f1", md5Of("other")), userFile("f2", md5)}));
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  runner.send("OnUploadResult", uploadResult(1, "pod-9", md5));
  EXPECT_EQ(shown.drain(1), QStringList{"notice success 文件已上传到云手机"});
  EXPECT_EQ(served(), QStringList({"GET /api/cloudDisk/userFile/page",
                                   R"(POST /api/cloudDisk/filePush {"bdyCode":null,)"
                                   R"("bdyCodeList":["pod-9"],"id":"f2"})"}));
  // The whole listing goes to the cloud disk, not just the pushed file, so the fetch made for the
  // push refreshes what the user sees as well.
  EXPECT_EQ(cloud->log, QStringList({"updateCloudFiles f1,f2", "updateCloudDisk"}));
  EXPECT_EQ(transfers->log.size(), 1);
}

TEST_F(ObsChannel, FailedPushesAndListingsAreShown) {
  const QString md5 = md5Of("x");
  listTask(*transfers, md5);
  // The listing succeeds and the push is refused, so the message names the file's id, f2, and the
  // service's text "busy" does not appear in it.
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array({userFile("f2", md5)}));
  reply("POST", "/api/cloudDisk/filePush", 500, nullptr, "busy");
  runner.send("OnUploadResult", uploadResult(1, "pod-9", md5));
  EXPECT_EQ(shown.drain(1), QStringList{"notice failure 任务f2添加失败"});

  // Replaces the earlier answer for this path. The second event now fails at the listing, before
  // there is a file to push.
  reply("GET", "/api/cloudDisk/userFile/page", 500, nullptr, "磁盘忙");
  runner.send("OnUploadResult", uploadResult(1, "pod-9", md5));
  EXPECT_EQ(shown.drain(2).last(), "toast ✗ 获取云盘数据失败: 磁盘忙");
  // Still just the entries of the first event: a listing that failed leaves the cloud disk as it
  // was.
  EXPECT_EQ(cloud->log, QStringList({"updateCloudFiles f2", "updateCloudDisk"}));
}

// A drop of files on a phone's control window, as the runner would send it.
EncodableValue drop(const std::vector<std::tuple<QString, QString, QString>>& files) {
  EncodableList list;
  for (const auto& [path, extension, name] : files) {
    list.push_back(EncodableMap{
        {"filePath", utf8(path)}, {"extension", utf8(extension)}, {"fileName", utf8(name)}});
  }
  return EncodableMap{{"podId", "pod-7"}, {"fileList", list}};
}

// What the service already knows about a file. The values differ from those the tests give the APK
// tool, so a saved record shows which of its fields came from here and which from the dropped
// file.
Json storedRecord(const QString& md5, int fileType, std::int64_t versionCode) {
  return {{"id", "s1"},
          {"appName", "old"},
          {"appStore", "com.old"},
          {"versionName", "0.9"},
          {"versionCode", versionCode},
          {"imgUrl", "http://img/1.png"},
          {"fileUrl", "http://files.example/files/x"},
          {"hwFileUrl", "obs://bucket/files/x"},
          {"storage", 3},
          {"fileMd5", utf8(md5)},
          {"fileName", utf8(md5 + ".apk")},
          {"fileType", fileType}};
}

TEST_F(ObsChannel, ADroppedNewFileIsUploadedWithAutoUploadToThePhone) {
  const QString path = file("photo.png", "pixels");
  const QString md5 = md5Of("pixels");
  // Null data means that the service does not hold the file, which leads to an upload instead of a
  // save.
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, nullptr);
  manager.send("dragFileUpload", drop({{path, ".png", "photo.png"}}));
  EXPECT_TRUE(eventually([&] { return runner.calls.size() == 2; }));
  // The phone of the drop arrives as cloudId with autoUpload 1. That is what later lets the
  // upload's result push the file without another action by the user.
  EXPECT_EQ(runner.calls[0].arguments,
            uploadRequest("files/" + md5 + ".png", path, "files/" + md5 + ".png", 1, "pod-7", md5));
  EXPECT_TRUE(eventually(
      [] { return OverlayHost::instance().dialogTags().contains("uploadingFileDialog"); }));
  // The check asks by md5 and by a name without the files/ prefix that task ids have.
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].target,
            utf8("/api/cloudDisk/getCloudDiskFile?fileMd5=" + md5 + "&fileName=" + md5 + ".png"));
}

TEST_F(ObsChannel, ADroppedStoredFileIsSavedForTheUserAndPushed) {
  const QString path = file("app.apk", "apk bytes");
  const QString md5 = md5Of("apk bytes");
  tools.aapt = app.file("aapt2");
  tools.apk = ApkFacts{"com.example.app", "42", "4.2"};
  // The stored type 2 and version code -1 are there to be replaced by what the tool reads from the
  // APK.
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, storedRecord(md5, 2, -1));
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array({userFile("u5", md5)}));
  reply("POST", "/api/cloudDisk/filePush", 200, nullptr);
  manager.send("dragFileUpload", drop({{path, ".apk", "我的应用.apk"}}));

  // The order follows the steps: saving for the user is reported first, then the push.
  EXPECT_EQ(shown.drain(2),
            QStringList({"toast ✓ 文件已上传到云盘", "notice success 文件已上传到云手机"}));
  const QStringList requests = served();
  // The four requests are the check, the save, the listing and the push. The listing is needed
  // because the push takes the id of the user's own entry, here u5, and not the stored record's id
  // s1.
  ASSERT_EQ(requests.size(), 4);
  // The saved record is a mixture. The display name is that of the drop, the versions and the
  // package come from the APK with "42" turned into a number, the addresses and storage 3 come
  // from the stored record, and the type becomes 1.
  EXPECT_EQ(requests[1],
            "POST /api/cloudDisk/userFile " + dump(Json{{"fileMd5", utf8(md5)},
                                                        {"appName", "我的应用.apk"},
                                                        {"fileName", utf8(md5 + ".apk")},
                                                        {"versionName", "4.2"},
                                                        {"versionCode", 42},
                                                        {"appStore", "com.example.app"},
                                                        {"imgUrl", "http://img/1.png"},
                                                        {"fileUrl", "http://files.example/files/x"},
                                                        {"hwFileUrl", "obs://bucket/files/x"},
                                                        {"storage", 3},
                                                        {"fileType", 1}}));
  EXPECT_EQ(requests[3],
            R"(POST /api/cloudDisk/filePush {"bdyCode":null,"bdyCodeList":["pod-7"],"id":"u5"})");
  EXPECT_TRUE(runner.calls.empty());
}

TEST_F(ObsChannel, AStoredApkWithoutTheToolKeepsItsStoredFacts) {
  const QString path = file("app.apk", "apk bytes");
  const QString md5 = md5Of("apk bytes");
  // No tool path is set, so these stored facts are all there is: the save must repeat version 0.9,
  // code 7, package com.old and type 2.
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, storedRecord(md5, 2, 7));
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  // An empty listing holds no entry with this md5, so the file is saved but nothing is pushed, and
  // the requests end at three.
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array());
  manager.send("dragFileUpload", drop({{path, ".apk", "a.apk"}}));
  EXPECT_EQ(shown.drain(2), QStringList({"notice warning 未找到APK解析工具，将作为普通文件上传",
                                         "toast ✓ 文件已上传到云盘"}));
  EXPECT_TRUE(eventually([&] { return service.requestCount() == 3; }));
  const QStringList requests = served();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_TRUE(requests[1].contains(R"("versionName":"0.9","versionCode":7,"appStore":"com.old")"))
      << requests[1].toStdString();
  EXPECT_TRUE(requests[1].endsWith(R"("fileType":2})")) << requests[1].toStdString();
}

TEST_F(ObsChannel, TwoStoredFilesSavedWhileTheListHoldsOneArePushedNowhere) {
  const QString first = file("a.txt", "first");
  const QString second = file("b.txt", "second");
  // Answers from the request itself, because two files are checked and each needs a record with
  // its own md5.
  service.route(
      "GET", "/api/cloudDisk/getCloudDiskFile", [](const fake_service::RecordedRequest& r) {
        // Takes the 32 characters after the first equals sign. This relies on fileMd5 being the
        // first parameter of the query.
        const std::string md5 = r.query.substr(r.query.find('=') + 1, 32);
        auto answer = fake_service::Reply::envelope(
            200, {{"fileMd5", md5}, {"hwFileUrl", "obs://x"}, {"fileName", md5 + ".txt"}});
        answer.headers.emplace_back("Connection", "close");
        return answer;
      });
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  // The listing names the first file and never the second, however often it is fetched. Not even
  // the listed one may be pushed.
  reply("GET", "/api/cloudDisk/userFile/page", 200, Json::array({userFile("u1", md5Of("first"))}));
  manager.send("dragFileUpload", drop({{first, ".txt", "a.txt"}, {second, ".txt", "b.txt"}}));
  EXPECT_EQ(shown.drain(2), QStringList(2, "toast ✓ 文件已上传到云盘"));
  // The second refresh is the last step waited for. Checking earlier for a missing push could pass
  // just because the work had not got that far.
  EXPECT_TRUE(eventually([&] { return cloud->log.count("updateCloudDisk") == 2; }));
  int saves = 0;
  for (const QString& request : served()) {
    // The blank after the path makes this match a save with a body and not a longer path that
    // starts the same way.
    saves += request.startsWith("POST /api/cloudDisk/userFile ") ? 1 : 0;
    EXPECT_FALSE(request.contains("filePush"));
  }
  EXPECT_EQ(saves, 2);
}

TEST_F(ObsChannel, AFailedCheckIsShownAndTheNextFileGoesOnAMissingFileEndsTheDrop) {
  const QString first = file("a.txt", "first");
  const QString second = file("b.txt", "second");
  // The blanks around the text are deliberate: the message shown must have them trimmed.
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 500, nullptr, "  服务忙 ");
  // The middle file does not exist. Its place shows both outcomes: the failed check before it does
  // not stop the drop, but the missing file does.
  manager.send("dragFileUpload", drop({{first, ".txt", "a.txt"},
                                       {app.file("drops/missing.txt"), ".txt", "m.txt"},
                                       {second, ".txt", "b.txt"}}));
  EXPECT_EQ(shown.drain(1), QStringList({"toast ✗ 文件上传失败：服务忙"}));
  EXPECT_EQ(service.requests().size(), 1u);  // the third file is not handled
  const QString log = appLog();
  // The missing file is reported in the log and not to the user, who sees just the message about
  // the first file.
  EXPECT_TRUE(log.contains("DuVodora report error.")) << log.toStdString();
  EXPECT_TRUE(log.contains("File does not exist at path: ")) << log.toStdString();
}

}  // namespace
}  // namespace bridge_test
