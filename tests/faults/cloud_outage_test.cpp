// The service goes away while an upload's record is being saved, after the file itself reached
// the object store: the page tells the user the upload failed, the task leaves the transfer list,
// and once the service is back the next upload's record is saved.
#include <QFile>
#include <optional>

#include "cloud_fixture.h"
#include "commons/utils/file_utils.h"
#include "figures.h"
#include "outage_proxy.h"

namespace cloud_test {
namespace {

using fault_test::OutageProxy;

class SaveOutage : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    proxy.emplace(static_cast<std::uint16_t>(service.port()));
    Global::apiBase = QString::fromStdString(proxy->baseUrl());
  }

  // Adds the upload task of a new app (one part: apps travel without a tar) and reports that
  // part stored, as the runner does.
  FileChannel upload(const QString& name) {
    const QByteArray bytes = QByteArray(3000, 'u') + name.toUtf8();
    const QString path = file(name, bytes);
    const QString md5 = md5Of(bytes);
    const QString extension = file_utils::fileExtension(name);
    const QString taskId = "files/" + md5 + extension;
    FileChannel task{.filePath = path,
                     .fileMd5 = md5,
                     .md5Name = md5 + extension,
                     .fileName = taskId,
                     .appName = "名字" + extension,
                     .fileUrl = "http://files.example/" + taskId,
                     .fileSize = bytes.size(),
                     .storage = (bytes.size() + 512) / 1024,
                     .fileType = 1};
    test_support::runTask(transfers().addUploadTask(task));
    test_support::runTask(transfers().onUploadResult(
        {{"taskId", utf8(taskId)}, {"fileName", utf8(taskId)}, {"status", 0}}));
    return task;
  }

  std::optional<OutageProxy> proxy;
};

TEST_F(SaveOutage, ServiceGoneDuringTheSaveIsReportedAndTheNextUploadIsSaved) {
  fault_test::Figures figures{"service stops during an upload's save request", 0, 0, 0, "records"};
  reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
  proxy->cutOn("/api/cloudDisk/userFile");
  ++figures.injected;
  const FileChannel first = upload("game.apk");
  EXPECT_EQ(proxy->outages(), 1);
  const QStringList failed = shown.drain(1);
  EXPECT_EQ(failed, QStringList{"notice failure 名字.apk 上传失败：连接异常"});
  EXPECT_FALSE(transfers().state().hasTask(first.fileName)) << "the task leaves the list";
  EXPECT_TRUE(QFile::exists(first.filePath));
  EXPECT_EQ(service.requestCount(), 0u) << "the save never reached the service";

  proxy->restore();
  const FileChannel second = upload("tool.apk");
  const QStringList all = shown.drain(2);
  EXPECT_EQ(all, QStringList({"notice failure 名字.apk 上传失败：连接异常",
                              "notice success 名字.apk 上传成功"}));
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_FALSE(transfers().state().hasTask(second.fileName));
  if (failed == QStringList{"notice failure 名字.apk 上传失败：连接异常"} && all.size() == 2 &&
      service.requestCount() == 1u) {
    ++figures.survived;
  }
  figures.report();
}

}  // namespace
}  // namespace cloud_test
