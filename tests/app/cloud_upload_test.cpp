// Uploads of cloud-disk files: the transfer list with its parts and tars, the runner's progress
// and result events, saving the record (once, whatever order the parts report in), the
// file-selection road of both screens and files dropped on a phone's window, over the real
// object-storage channel with a fake runner and a loopback fake service.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "cloud_fixture.h"
#include "commons/detached_task.h"
#include "commons/log/brix_logs.h"
#include "commons/native/windows_manager_channel.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/utils/file_utils.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/utils/upload_copies.h"
#include "provider/cloud_reload_keys.h"
#include "screen/cloud/file_select_road.h"
#include "screen/cloud/file_upload_process_dialog.h"

namespace cloud_test {
namespace {

using bridge_test::EncodableMap;
using bridge_test::EncodableValue;

// A task as the channel wrapper makes it.
FileChannel taskFor(const QString& path, const QString& md5, const QString& extension,
                    std::int64_t size, std::int64_t fileType) {
  const QString taskId = "files/" + md5 + extension;
  return FileChannel{.filePath = path,
                     .fileMd5 = md5,
                     .md5Name = md5 + extension,
                     .fileName = taskId,
                     .appName = "名字" + extension,
                     .fileUrl = "http://files.example/" + taskId,
                     .fileSize = size,
                     .storage = (size + 512) / 1024,
                     .fileType = fileType};
}

Json event(const QString& taskId, const QString& part, Json extra = Json::object()) {
  Json arguments = {{"taskId", utf8(taskId)}, {"fileName", utf8(part)}};
  for (auto& [key, value] : extra.items()) arguments[key] = value;
  return arguments;
}

QStringList partsText(const std::vector<FileProgressChannel>& parts) {
  QStringList lines;
  for (const auto& part : parts) {
    lines << QString::fromStdString(part.toJson().dump());
  }
  return lines;
}

class Uploads : public CloudTest {
 protected:
  // Adds the task of a new file of `size` bytes; returns it.
  FileChannel addTask(const QString& name, std::int64_t fileType, int size = 2000) {
    const QByteArray bytes = QByteArray(size, 'u') + name.toUtf8();
    const QString path = file(name, bytes);
    FileChannel task =
        taskFor(path, md5Of(bytes), file_utils::fileExtension(name), bytes.size(), fileType);
    test_support::runTask(transfers().addUploadTask(task));
    return task;
  }
  // The file of the task's tar part, as its parts list it; empty when it has none.
  QString tarPathOf(const FileChannel& task) {
    for (const FileProgressChannel& part : transfers().state().partsOf(task.fileName)) {
      if (part.fileName == "files/" + task.fileMd5 + ".tar") return part.filePath;
    }
    return {};
  }
};

TEST_F(Uploads, FilesAndImagesTravelTwiceAppsOnce) {
  const FileChannel document = addTask("notes.txt", 2);
  const FileChannel picture = addTask("photo.jpg", 3);
  const FileChannel app = addTask("game.apk", 1);

  const TransferDataState& state = transfers().state();
  ASSERT_EQ(state.uploadFileList.size(), 3u);
  for (const FileChannel& task : {document, picture}) {
    const QString tarPath = tarPathOf(task);
    ASSERT_TRUE(QFile::exists(tarPath));
    const Json expected = Json::array({{{"filePath", utf8(task.filePath)},
                                        {"fileName", utf8(task.fileName)},
                                        {"totalSize", task.fileSize},
                                        {"transferredSize", 0}},
                                       {{"filePath", utf8(tarPath)},
                                        {"fileName", utf8("files/" + task.fileMd5 + ".tar")},
                                        {"totalSize", QFileInfo(tarPath).size()},
                                        {"transferredSize", 0}}});
    QStringList expectedParts;
    for (const auto& part : expected) expectedParts << QString::fromStdString(part.dump());
    EXPECT_EQ(partsText(state.partsOf(task.fileName)), expectedParts);
  }
  EXPECT_EQ(state.partsOf(app.fileName).size(), 1u);
  EXPECT_EQ(tarPathOf(app), "");
  // Nothing is written beside the picked files.
  EXPECT_EQ(QDir(this->app.file("picked")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"game.apk", "notes.txt", "photo.jpg"}));
}

TEST_F(Uploads, ATarThatCannotBeWrittenPublishesNothing) {
  Publications published(transfers());
  FileChannel task = taskFor(app.file("gone/missing.txt"), md5Of("x"), ".txt", 1, 2);
  EXPECT_THROW(test_support::runTask(transfers().addUploadTask(task)), std::runtime_error);
  EXPECT_EQ(published.count, 0);
  EXPECT_TRUE(transfers().state().uploadFileList.empty());
}

TEST_F(Uploads, ProgressEventsUpdateTheirPartAndRepeatsPublishNothing) {
  const FileChannel task = addTask("notes.txt", 2);
  Publications published(transfers());
  TransferDataNotifier& list = transfers();
  const QString tarKey = "files/" + task.fileMd5 + ".tar";

  list.onUploadProgress(
      event("files/unknown.txt", "files/unknown.txt", {{"totalSize", 5}, {"transferredSize", 1}}));
  EXPECT_EQ(published.count, 0);

  list.onUploadProgress(event(task.fileName, task.fileName,
                              {{"totalSize", task.fileSize}, {"transferredSize", 700}}));
  list.onUploadProgress(event(task.fileName, task.fileName,
                              {{"totalSize", task.fileSize}, {"transferredSize", 700}}));
  EXPECT_EQ(published.count, 1);
  list.onUploadProgress(
      event(task.fileName, "files/extra.bin", {{"totalSize", 10}, {"transferredSize", 3}}));
  EXPECT_EQ(published.count, 2);
  list.onUploadProgress(event(task.fileName, tarKey, {{"totalSize", "not a number"}}));
  EXPECT_EQ(published.count, 2);  // swallowed

  const std::vector<FileProgressChannel> parts = list.state().partsOf(task.fileName);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].transferredSize, JsonNumber(700));
  EXPECT_EQ(parts[0].filePath, task.filePath);  // kept
  EXPECT_EQ(parts[2].fileName, "files/extra.bin");
  EXPECT_EQ(parts[2].filePath, "");

  // The row shows the tar with its full size and nothing of it transferred.
  const double total = double(task.fileSize + parts[1].totalSize.toDouble() + 10);
  EXPECT_EQ(uploadProgressOf(parts).text, QString::number(703 / total * 100, 'f', 2) + "%");
}

TEST_F(Uploads, TheRecordIsSavedOnlyWhenEveryPartArrivedAndTheTarIsDeletedAfterItsPart) {
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  int reloads = 0;
  Subscription key = cloud_file_list::globalFileListKey().attach([&reloads] { ++reloads; });
  const FileChannel task = addTask("notes.txt", 2);
  const QString tarPath = tarPathOf(task);
  const QString tarKey = "files/" + task.fileMd5 + ".tar";

  test_support::runTask(transfers().onUploadResult(
      event(task.fileName, tarKey, {{"status", 0}, {"filePath", utf8(tarPath)}})));
  EXPECT_TRUE(eventually([&] { return !QFile::exists(tarPath); }));
  EXPECT_TRUE(QFile::exists(task.filePath));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_TRUE(transfers().state().hasTask(task.fileName));
  EXPECT_EQ(uploadProgressOf(transfers().state().partsOf(task.fileName)).complete, false);

  test_support::runTask(transfers().onUploadResult(
      event(task.fileName, task.fileName, {{"status", 0}, {"filePath", utf8(task.filePath)}})));
  EXPECT_TRUE(QFile::exists(task.filePath));  // the file itself is never deleted
  const Json saved = {{"fileMd5", utf8(task.fileMd5)},
                      {"appName", "名字.txt"},
                      {"fileName", utf8(task.md5Name)},
                      {"versionName", nullptr},
                      {"versionCode", nullptr},
                      {"appStore", nullptr},
                      {"imgUrl", nullptr},
                      {"fileUrl", utf8(task.fileUrl)},
                      {"hwFileUrl", utf8(task.fileUrl)},
                      {"storage", 2},
                      {"fileType", 2}};
  EXPECT_EQ(served(),
            QStringList{"POST /api/cloudDisk/userFile " + QString::fromStdString(saved.dump())});
  EXPECT_FALSE(transfers().state().hasTask(task.fileName));
  EXPECT_FALSE(transfers().state().uploadProgressMap.contains(task.fileName));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(shown.drain(1), QStringList{"notice success 名字.txt 上传成功"});
}

TEST_F(Uploads, AFailedSaveIsReportedAndTheTaskStillGoes) {
  reply("POST", "/api/cloudDisk/userFile", 500, nullptr, "  磁盘已满 ");
  const FileChannel task = addTask("game.apk", 1);
  test_support::runTask(
      transfers().onUploadResult(event(task.fileName, task.fileName, {{"status", 0}})));
  EXPECT_FALSE(transfers().state().hasTask(task.fileName));
  EXPECT_EQ(shown.drain(1), QStringList{"notice failure 名字.apk 上传失败：磁盘已满"});
}

TEST_F(Uploads, AFailedPartEndsTheTaskAndUnknownResultsChangeNothing) {
  const FileChannel task = addTask("photo.png", 3);
  const QString tarPath = tarPathOf(task);
  Publications published(transfers());

  test_support::runTask(transfers().onUploadResult(
      event("files/other.png", "files/other.tar", {{"status", 0}, {"filePath", utf8(tarPath)}})));
  EXPECT_EQ(published.count, 0);
  EXPECT_TRUE(QFile::exists(tarPath));

  test_support::runTask(transfers().onUploadResult(
      event(task.fileName, task.fileName, {{"status", -1}, {"message", "timeout"}})));
  EXPECT_FALSE(transfers().state().hasTask(task.fileName));
  EXPECT_FALSE(QFile::exists(tarPath));  // the tar went with its task
  EXPECT_TRUE(QFile::exists(task.filePath));

  const FileChannel second = addTask("other.txt", 2);
  test_support::runTask(
      transfers().onUploadResult(event(second.fileName, second.fileName, {{"status", 3}})));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(shown.drain(2), (QStringList{"notice failure 名字.png 上传失败：timeout, 请稍后再试",
                                         "notice failure 名字.txt 上传失败：null, 请稍后再试"}));
}

TEST_F(Uploads, CancellingARunningTaskDropsItsLaterEvents) {
  const FileChannel task = addTask("notes.txt", 2);
  const QString tarPath = tarPathOf(task);
  ASSERT_TRUE(QFile::exists(tarPath));
  transfers().removeUploadTask(task);
  EXPECT_TRUE(transfers().state().uploadFileList.empty());
  EXPECT_TRUE(transfers().state().uploadProgressMap.empty());
  test_support::runTask(
      transfers().onUploadResult(event(task.fileName, task.fileName, {{"status", 0}})));
  transfers().onUploadProgress(event(task.fileName, task.fileName, {{"transferredSize", 9}}));
  EXPECT_TRUE(transfers().state().uploadProgressMap.empty());
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_FALSE(QFile::exists(tarPath));  // the tar went with its task
}

// Queues the task; `done` is set once that has ended.
QCoro::Task<void> addUntilDone(TransferDataNotifier& transfers, FileChannel task,
                               std::shared_ptr<bool> done) {
  auto adding = transfers.addUploadTask(std::move(task));
  co_await std::move(adding);
  *done = true;
}

// The session ends (the list is emptied) while a task's tar is written: the task went with the
// session, so it is not queued into the next session's list, and its tar is not kept.
TEST_F(Uploads, ATaskWhoseListIsEmptiedWhileItsTarIsWrittenIsNotQueued) {
  const QByteArray bytes = QByteArray(1 << 20, 'u');
  const QString path = file("notes.txt", bytes);
  const FileChannel task = taskFor(path, md5Of(bytes), ".txt", bytes.size(), 2);
  auto done = std::make_shared<bool>(false);
  startDetached(addUntilDone(transfers(), task, done));
  transfers().removeAllUploadTasks();  // before the written tar is taken up on this thread
  ASSERT_TRUE(eventually([&] { return *done; }));
  EXPECT_TRUE(transfers().state().uploadFileList.empty());
  EXPECT_TRUE(transfers().state().uploadProgressMap.empty());
  EXPECT_EQ(QDir(upload_copies::folder()).entryList({"*.tar"}, QDir::Files), QStringList());
}

TEST_F(Uploads, TheChannelsEventsReachTheTransferList) {
  const FileChannel task = addTask("notes.txt", 2);
  runner.send("OnUploadProgress", EncodableMap{{"taskId", utf8(task.fileName)},
                                               {"fileName", utf8(task.fileName)},
                                               {"totalSize", std::int64_t{task.fileSize}},
                                               {"transferredSize", std::int32_t{100}}});
  ASSERT_TRUE(eventually([&] {
    return transfers().state().partsOf(task.fileName)[0].transferredSize == JsonNumber(100);
  }));
  runner.send("OnUploadResult", EncodableMap{{"taskId", utf8(task.fileName)},
                                             {"fileName", utf8(task.fileName)},
                                             {"status", std::int32_t{1}},
                                             {"message", "denied"}});
  EXPECT_TRUE(eventually([&] { return !transfers().state().hasTask(task.fileName); }));
}

// The file-selection road.
class Road : public Uploads {
 protected:
  void pick(FileRoadVariant variant, std::vector<PickedFile> files) {
    test_support::runTask(
        file_select_road::uploadPicked(variant, providers->container, std::move(files)));
  }
  PickedFile picked(const QString& name, const QByteArray& bytes) const {
    return {file(name, bytes), name, bytes.size()};
  }
  static Json stored(const QString& md5, int fileType, Json versionCode = 7) {
    return {{"id", "f1"},
            {"appName", "old.apk"},
            {"appStore", "old.pkg"},
            {"versionName", "0.7"},
            {"versionCode", versionCode},
            {"imgUrl", "http://img/1.png"},
            {"fileUrl", "http://files.example/files/x"},
            {"hwFileUrl", "http://obs/x"},
            {"storage", 3},
            {"fileMd5", utf8(md5)},
            {"fileName", "stored.apk"},
            {"fileType", fileType}};
  }
  Json savedBody() const {
    for (const auto& request : service.requests()) {
      if (request.path == "/api/cloudDisk/userFile") return Json::parse(request.body);
    }
    return nullptr;
  }
};

TEST_F(Road, AnEmptyFileOrAFailedCheckIsReportedAndTheNextFileGoesOn) {
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 401, nullptr, "  未登录 ");
  pick(FileRoadVariant::cloudPage, {picked("empty.txt", {}), picked("a.txt", "abc")});
  pick(FileRoadVariant::selectDialog, {picked("empty.txt", {}), picked("b.txt", "abcd")});
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
  EXPECT_EQ(served(), (QStringList{
                          "GET /api/cloudDisk/getCloudDiskFile?fileMd5=" + md5Of("abc") +
                              "&fileName=" + md5Of("abc") + ".txt",
                          "GET /api/cloudDisk/getCloudDiskFile?fileMd5=" + md5Of("abcd") +
                              "&fileName=" + md5Of("abcd") + ".txt",
                      }));
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(sorted(shown.drain(4)),
            sorted({"toast ✗ 不允许上传空文件", "toast ✗ 文件上传失败：未登录",
                    "notice error 不允许上传空文件", "notice error [b.txt]文件上传失败：未登录"}));
}

TEST_F(Road, ANewFileIsUploadedInItsPartsAndTheProgressDialogOpensOnce) {
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, nullptr);
  const QByteArray bytes = "a picture, twice picked";
  const PickedFile photo = picked("Photo.JPG", bytes);
  pick(FileRoadVariant::cloudPage, {photo, photo});

  const QString md5 = md5Of(bytes);
  const QString taskId = "files/" + md5 + ".jpg";
  ASSERT_EQ(transfers().state().uploadFileList.size(), 1u);
  const FileChannel& task = transfers().state().uploadFileList[0];
  EXPECT_EQ(task.fileType, 3);
  EXPECT_EQ(task.appName, "Photo.JPG");
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(std::get<EncodableMap>(runner.calls[0].arguments).at("fileName"),
            EncodableValue(utf8(taskId)));
  EXPECT_EQ(std::get<EncodableMap>(runner.calls[1].arguments).at("filePath"),
            EncodableValue(utf8(tarPathOf(task))));
  EXPECT_TRUE(tarPathOf(task).startsWith(upload_copies::folder() + "/"));
  EXPECT_EQ(OverlayHost::instance().dialogTags(), QStringList{"uploadingFileDialog"});
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
  EXPECT_EQ(shown.drain(1), QStringList{"toast 添加传输任务成功，请至传输列表查看进度"});
}

TEST_F(Road, StoredContentIsSavedAtOnceWithTheStoredRecordsValues) {
  const QByteArray bytes = "some document";
  const QString md5 = md5Of(bytes);
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, stored(md5, 2));
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  int reloads = 0;
  Subscription key = cloud_file_screen::cloudFileNavigatorKey().attach([&reloads] { ++reloads; });

  pick(FileRoadVariant::selectDialog, {picked("report.PDF", bytes)});

  const Json expected = {{"fileMd5", utf8(md5)},
                         {"appName", "report.PDF"},
                         {"fileName", "stored.apk"},
                         {"versionName", "0.7"},
                         {"versionCode", 7},
                         {"appStore", "old.pkg"},
                         {"imgUrl", "http://img/1.png"},
                         {"fileUrl", "http://files.example/files/x"},
                         {"hwFileUrl", "http://obs/x"},
                         {"storage", 3},
                         {"fileType", 2}};
  EXPECT_EQ(savedBody(), expected);
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(shown.drain(1), QStringList{"notice success [report.PDF]上传成功"});
}

TEST_F(Road, AnApkStoredAsAPlainFileIsReadWithTheToolAndSavedAsAnApp) {
  const QByteArray bytes = "apk bytes";
  const QString md5 = md5Of(bytes);
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  const struct {
    const char* name;
    int storedType;
    Json storedVersion;
    const char* badging;
    Json versionCode;
    Json versionName;
    Json appStore;
  } cases[] = {
      {"stored as a file", 2, 7, "package: name='com.new' versionCode='12' versionName='1.2'\n", 12,
       "1.2", "com.new"},
      {"stored app without a version", 1, -1, "package: name='com.v' versionCode='v9'\n", nullptr,
       nullptr, "com.v"},
      {"tool prints nothing", 2, 7, "", 7, nullptr, nullptr},
  };
  installTool("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    setBadging(c.badging);
    reply("GET", "/api/cloudDisk/getCloudDiskFile", 200,
          stored(md5, c.storedType, c.storedVersion));
    pick(FileRoadVariant::cloudPage, {picked("game.apk", bytes)});
    const Json body = savedBody();
    EXPECT_EQ(body["fileType"], 1);
    EXPECT_EQ(body["versionCode"], c.versionCode);
    EXPECT_EQ(body["versionName"], c.versionName);
    EXPECT_EQ(body["appStore"], c.appStore);
  }
  EXPECT_EQ(shown.drain(3), QStringList(3, "toast ✓ 上传成功"));
}

// An APK is an app on both roads, also when the tool reads nothing from it: a new one travels
// once, without a tar.
TEST_F(Road, ANewApkTheToolCannotReadIsUploadedAsAnAppWithoutATar) {
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, nullptr);
  installTool("");
  pick(FileRoadVariant::cloudPage, {picked("game.apk", "unreadable apk bytes")});
  ASSERT_EQ(transfers().state().uploadFileList.size(), 1u);
  const FileChannel& task = transfers().state().uploadFileList[0];
  EXPECT_EQ(task.fileType, 1);
  EXPECT_EQ(task.package, std::nullopt);
  EXPECT_EQ(runner.calls.size(), 1u);
}

// The stored record's storage and type are sent back as the server gave them.
TEST_F(Road, TheInstantSaveCopiesTheStoredStorageAndTypeAsGiven) {
  const QByteArray bytes = "another document";
  const QString md5 = md5Of(bytes);
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  const struct { Json storage, fileType; } cases[] = {{3.6, nullptr}, {nullptr, 2.0}, {1024, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storage.dump() + " " + c.fileType.dump());
    service.clearRequests();
    Json record = stored(md5, 2);
    record["storage"] = c.storage;
    record["fileType"] = c.fileType;
    reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, record);
    pick(FileRoadVariant::cloudPage, {picked("notes.txt", bytes)});
    const Json body = savedBody();
    EXPECT_EQ(body["storage"], c.storage);
    EXPECT_EQ(body["fileType"], c.fileType);
  }
}

// The application folder holds the user's data, never code: a working "aapt2" planted there is
// never started, on either road that looks for the tool; both go on as without a tool.
TEST_F(Road, AnApkToolPlantedInTheApplicationFolderIsNeverStarted) {
  const QString planted =
      installTool("package: name='com.planted' versionCode='1'\n", false, "aapt2");
  const QByteArray bytes = "apk bytes of a planted road";
  const QString md5 = md5Of(bytes);
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  const struct {
    const char* name;
    Json stored;
    const char* shown;
  } cases[] = {
      {"new: the channel looks for the tool", nullptr, "toast ✗ 未找到APK解析工具"},
      {"stored as a file: the road looks for the tool", stored(md5, 2),
       "notice warning [game.apk]未找到APK解析工具，将作为普通文件上传"},
  };
  int messages = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, c.stored);
    pick(FileRoadVariant::selectDialog, {picked("game.apk", bytes)});
    const QStringList all = shown.drain(++messages);
    EXPECT_TRUE(all.contains(c.shown)) << all.join('|').toStdString();
    messages = all.size();
    EXPECT_FALSE(QFile::exists(QFileInfo(planted).path() + "/ran.txt")) << "the planted tool ran";
  }
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_TRUE(transfers().state().uploadFileList.empty());
  EXPECT_EQ(savedBody()["appStore"], "old.pkg");
}

TEST_F(Road, WithoutTheToolTheStoredValuesAreKeptAfterAWarning) {
  const QByteArray bytes = "apk bytes";
  const QString md5 = md5Of(bytes);
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, stored(md5, 2));
  reply("POST", "/api/cloudDisk/userFile", 500, nullptr, "重复");
  pick(FileRoadVariant::selectDialog, {picked("game.xapk", bytes)});
  EXPECT_EQ(savedBody()["fileType"], 2);
  EXPECT_EQ(savedBody()["appStore"], "old.pkg");
  // A refused save is reported as a failure, not as a success.
  EXPECT_EQ(shown.drain(2),
            (QStringList{"notice warning [game.xapk]未找到APK解析工具，将作为普通文件上传",
                         "notice error [game.xapk]文件上传失败：重复"}));
}

TEST_F(Road, AnErrorWhileHandlingAFileIsReportedWithItsText) {
  pick(FileRoadVariant::cloudPage, {{app.file("vanished.txt"), "vanished.txt", 5}});
  pick(FileRoadVariant::selectDialog, {{app.file("vanished.txt"), "vanished.txt", 5}});
  const QString reason = "Cannot read the file at path: " + app.file("vanished.txt");
  EXPECT_EQ(shown.drain(2), (QStringList{"toast ✗ 文件上传失败: " + reason,
                                         "notice error [vanished.txt]文件上传失败: " + reason}));
  EXPECT_EQ(OverlayHost::instance().loadingContent(), nullptr);
}

// The service's end of the record saves: every save is counted and answered only while the desk
// is open; the first `refusals` of them are refused, the others kept as records. Shared with the
// service's handler threads, which may still be waiting at it when a case ends.
struct RecordDesk {
  std::mutex mutex;
  std::condition_variable opened;
  bool held = false;
  int refusals = 0;
  int saves = 0;
  int records = 0;
};

// An upload of a file has two parts, the file itself and its packed copy, and the runner reports
// each on its own over the object-storage channel: its progress up to the full size (which may
// never come) and its result.
enum class Part { file, packedCopy };
enum class Report { fullSize, stored, failed };
struct Step {
  Part part;
  Report report;
};

class OneRecord : public Road {
 protected:
  void SetUp() override {
    Road::SetUp();
    reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, nullptr);
    service.route("POST", "/api/cloudDisk/userFile",
                  [desk = desk](const fake_service::RecordedRequest&) {
                    std::unique_lock lock(desk->mutex);
                    ++desk->saves;
                    const bool refused = desk->refusals > 0;
                    if (refused) --desk->refusals;
                    desk->opened.wait(lock, [&desk] { return !desk->held; });
                    if (!refused) ++desk->records;
                    auto answer = fake_service::Reply::envelope(refused ? 500 : 200, nullptr,
                                                                refused ? "繁忙" : "success");
                    answer.headers.emplace_back("Connection", "close");
                    return answer;
                  });
  }
  void TearDown() override {
    hold(false);  // no handler stays waiting after its case
    Road::TearDown();
  }

  void hold(bool held) {
    {
      std::lock_guard lock(desk->mutex);
      desk->held = held;
    }
    desk->opened.notify_all();
  }
  int saves() {
    std::lock_guard lock(desk->mutex);
    return desk->saves;
  }
  int records() {
    std::lock_guard lock(desk->mutex);
    return desk->records;
  }

  // The user adds the file on the cloud page; returns its task id.
  QString upload(const QString& name, const QByteArray& bytes) {
    pick(FileRoadVariant::cloudPage, {picked(name, bytes)});
    return "files/" + md5Of(bytes) + file_utils::fileExtension(name);
  }

  // The runner reports the steps of the task's parts, each event answered before the next.
  void report(const QString& taskId, const std::vector<Step>& steps) {
    const std::vector<FileProgressChannel> parts = transfers().state().partsOf(taskId);
    ASSERT_EQ(parts.size(), 2u);
    for (const Step& step : steps) {
      const FileProgressChannel& part = step.part == Part::file ? parts[0] : parts[1];
      EncodableMap event{{"taskId", utf8(taskId)},
                         {"filePath", utf8(part.filePath)},
                         {"fileName", utf8(part.fileName)}};
      if (step.report == Report::fullSize) {
        const std::int64_t size = part.totalSize.toJson().get<std::int64_t>();
        event.emplace("totalSize", size);
        event.emplace("transferredSize", size);
        runner.send("OnUploadProgress", std::move(event));
        continue;
      }
      const bool stored = step.report == Report::stored;
      event.emplace("status", std::int32_t{stored ? 0 : 2});
      event.emplace("message", stored ? "" : "timeout");
      event.emplace("autoUploadStatus", std::int64_t{0});
      event.emplace("autoUploadCloudId", "");
      event.emplace("autoUploadFileMd5", "");
      runner.send("OnUploadResult", std::move(event));
    }
  }

  // Waits until the task is gone, then until one more request of the application has been
  // answered: it leaves the application's network thread after any save made before it.
  void settle(const QString& taskId) {
    ASSERT_TRUE(eventually([&] { return !transfers().state().hasTask(taskId); }));
    test_support::runTask(cloud_module::cloudFileIsExists(
        RequestCloudFileExists{.fileMd5 = md5Of("settle"), .fileName = "settle.txt"}));
  }

  // The notices shown, without the toasts of the road.
  QStringList notices(int shownAtLeast) {
    return shown.drain(shownAtLeast).filter(QRegularExpression("^notice "));
  }

  std::shared_ptr<RecordDesk> desk = std::make_shared<RecordDesk>();
};

TEST_F(OneRecord, EveryOrderOfThePartsReportsSavesTheRecordOnce) {
  constexpr Step fileFull{Part::file, Report::fullSize}, fileStored{Part::file, Report::stored},
      copyFull{Part::packedCopy, Report::fullSize}, copyStored{Part::packedCopy, Report::stored};
  const struct {
    const char* name;
    std::vector<Step> steps;
  } orders[] = {
      {"the packed copy first", {copyFull, copyStored, fileFull, fileStored}},
      {"the file first", {fileFull, fileStored, copyFull, copyStored}},
      {"both at full size, the packed copy stored first",
       {fileFull, copyFull, copyStored, fileStored}},
      {"both at full size, the file stored first", {copyFull, fileFull, fileStored, copyStored}},
      {"the file at full size before the packed copy is stored",
       {fileFull, copyStored, fileStored}},
      {"no progress before the results", {copyStored, fileStored}},
      // As the transfer of a cancelled upload of the same file reports, which goes on.
      {"the file stored twice", {copyStored, fileStored, fileStored}},
  };
  QStringList expected;
  for (const bool held : {false, true}) {
    for (const auto& order : orders) {
      SCOPED_TRACE(std::string(order.name) +
                   (held ? ", the save answered after every report" : ", answered at once"));
      const QString name = QString("upload%1.txt").arg(expected.size() + 1);
      const QString taskId = upload(name, name.toUtf8() + " bytes");
      const int savesBefore = saves();
      hold(held);
      report(taskId, order.steps);
      if (held) {
        ASSERT_TRUE(eventually([&] { return saves() > savesBefore; }));
        hold(false);
      }
      settle(taskId);
      EXPECT_EQ(saves() - savesBefore, 1);
      expected << "notice success " + name + " 上传成功";
    }
  }
  EXPECT_EQ(records(), expected.size());
  // Each upload and its one notice.
  EXPECT_EQ(notices(2 * expected.size()), expected);
}

// A part at its full size is not stored yet: its upload can still fail, and then the file has
// no record.
TEST_F(OneRecord, APartFailingAfterItsFullSizeLeavesNoRecord) {
  QStringList expected;
  for (const Part failing : {Part::file, Part::packedCopy}) {
    const Part other = failing == Part::file ? Part::packedCopy : Part::file;
    const QString name = failing == Part::file ? "file.txt" : "copy.txt";
    SCOPED_TRACE(name.toStdString());
    const QString taskId = upload(name, name.toUtf8() + " bytes");
    report(taskId, {{failing, Report::fullSize},
                    {other, Report::fullSize},
                    {other, Report::stored},
                    {failing, Report::failed}});
    settle(taskId);
    expected << "notice failure " + name + " 上传失败：timeout, 请稍后再试";
  }
  EXPECT_EQ(saves(), 0);
  EXPECT_EQ(notices(4), expected);
}

TEST_F(OneRecord, AFailedSaveIsRetriedByTheUserAndGivesOneRecord) {
  desk->refusals = 1;
  const QByteArray bytes = "a file whose first save fails";
  QString taskId = upload("retry.txt", bytes);
  hold(true);
  report(taskId, {{Part::file, Report::fullSize},
                  {Part::packedCopy, Report::fullSize},
                  {Part::packedCopy, Report::stored},
                  {Part::file, Report::stored}});
  ASSERT_TRUE(eventually([&] { return saves() > 0; }));
  hold(false);
  settle(taskId);
  EXPECT_EQ(records(), 0);

  // The user adds the same file again.
  taskId = upload("retry.txt", bytes);
  report(taskId, {{Part::packedCopy, Report::stored}, {Part::file, Report::stored}});
  settle(taskId);
  EXPECT_EQ(saves(), 2);
  EXPECT_EQ(records(), 1);
  EXPECT_EQ(notices(4), (QStringList{"notice failure retry.txt 上传失败：繁忙",
                                     "notice success retry.txt 上传成功"}));
}

// Files dropped on a phone's control window reach the application as the manager channel's
// "dragFileUpload" and are hashed by the cloud disk's own tools.
class Drops : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    WindowsManagerChannel::initialize();
  }

  // The process's peak resident size in KiB since the last resetPeak().
  static long peakKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpression line("^VmHWM:\\s+(\\d+) kB", QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
  }
  // Lets the peak start again from the present size, so that earlier cases do not hide growth.
  static bool resetPeak() {
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
  }

  bridge_test::FakeRunner manager{bridge_test::kManagerChannel};
};

TEST_F(Drops, ALargeDroppedFileIsHashedWithoutHoldingItInMemory) {
  constexpr std::int64_t kSize = std::int64_t{1} << 30;
  // Sparse: a gibibyte of zeros that takes no disk.
  const QString path = file("big.bin", {});
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kSize), 0);
  const QString md5OfZeros = "cd573cfaace07e7949bc0c46028904ff";
  // The drop ends at the check, before anything would be packed or uploaded.
  reply("GET", "/api/cloudDisk/getCloudDiskFile", 401, nullptr, "未登录");

  ASSERT_TRUE(resetPeak());
  const long before = peakKiB();
  manager.send("dragFileUpload", EncodableMap{{"podId", "pod-1"},
                                              {"fileList", bridge_test::EncodableList{EncodableMap{
                                                               {"filePath", utf8(path)},
                                                               {"extension", ".bin"},
                                                               {"fileName", "big.bin"}}}}});
  // Hashing a gibibyte on a loaded machine: the bound only ends a hang.
  ASSERT_TRUE(QTest::qWaitFor([this] { return service.requestCount() >= 1; }, 300000));
  const long grown = peakKiB() - before;
  std::printf("[ memory   ] peak resident size grew by %ld KiB while a %lld MiB file was hashed\n",
              grown, static_cast<long long>(kSize >> 20));
  EXPECT_LT(grown, 64 * 1024);
  EXPECT_EQ(served(), QStringList{"GET /api/cloudDisk/getCloudDiskFile?fileMd5=" + md5OfZeros +
                                  "&fileName=" + md5OfZeros + ".bin"});
  EXPECT_EQ(shown.drain(1), QStringList{"toast ✗ 文件上传失败：未登录"});
}

// The application log as this process writes it. The log opens its file in the application
// folder of its first entry, which in a run of several cases may be an earlier case's folder,
// gone since: the file is read through the descriptor the log holds open.
QString processLog() {
  const QDir descriptors(QStringLiteral("/proc/self/fd"));
  for (const QString& entry : descriptors.entryList(QDir::Files | QDir::System)) {
    const QString path = descriptors.filePath(entry);
    if (!QFile::symLinkTarget(path).contains(QStringLiteral("/logs/rendering.log"))) continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
  }
  return {};
}

// A dropped pipe is refused from what it is: the drop fails before anything is written to the
// pipe, whether nobody ever opened it to write (a drop that waited for a writer never ends) or a
// writer holds it open and writes nothing (a drop that read from it never ends).
TEST_F(Drops, ADroppedNamedPipeEndsAtOnceWithTheFailureOfAFileThatCannotBeRead) {
  const auto logged = [] {
    BrixLogs::flush();
    return processLog();
  };
  for (const bool writerWaits : {false, true}) {
    SCOPED_TRACE(writerWaits ? "a writer holds the pipe open" : "nobody opened the pipe to write");
    const QString pipe = file(writerWaits ? "held-pipe" : "pipe", {});
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Open for both ends, so the open waits for nobody; it writes only after the drop ended.
    const int writer =
        writerWaits ? ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK) : -1;
    ASSERT_EQ(writer >= 0, writerWaits);

    manager.send("dragFileUpload",
                 EncodableMap{{"podId", "pod-1"},
                              {"fileList", bridge_test::EncodableList{EncodableMap{
                                               {"filePath", utf8(pipe)},
                                               {"extension", ""},
                                               {"fileName", utf8(QFileInfo(pipe).fileName())}}}}});
    const QString failure = "Cannot read the file at path: " + pipe;
    // The bound only ends a hang.
    const bool ended = QTest::qWaitFor([&] { return logged().contains(failure); }, 60000);
    // A drop still waiting for a writer or for bytes is let go, so that it leaves no thread
    // behind.
    const int late = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    if (late >= 0) {
      (void)!::write(late, "late", 4);
      ::close(late);
    }
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(ended) << "the drop of a named pipe did not end before anything was written";
  }
  EXPECT_TRUE(logged().contains("DuVodora report error.")) << logged().toStdString();
  EXPECT_EQ(service.requestCount(), 0u) << "the service was asked about a pipe";
}

}  // namespace
}  // namespace cloud_test
