// The cloud disk's outages, on the user's road from a picked file to its record: the runner's own
// object-storage channel uploads the file's bytes to s3rver on loopback and the service's fake
// answers the record's save. s3rver goes away in the middle of an upload, or the service while
// the record of an upload stored in s3rver is saved: each time the user is told the upload
// failed and the task leaves the transfer list, and once the part that went away is back the
// next upload is stored byte for byte and its record saved.
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <optional>

#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "checkpoint.h"
#include "cloud_fixture.h"
#include "figures.h"
#include "outage_proxy.h"
#include "s3_server.h"
#include "screen/cloud/file_select_road.h"
#include "ui_framework/framework_thread.h"
#include "ui_framework/thread_manager.h"

namespace cloud_test {
namespace {

using fault_test::OutageProxy;

constexpr char kBucket[] = "cloud-disk";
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

std::string readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class CloudOutage : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    proxy.emplace(static_cast<std::uint16_t>(service.port()));
    Global::apiBase = QString::fromStdString(proxy->baseUrl());
    const QString ini = QString::fromStdString(
        "[obs]\nendpoint = http://" + store.host() + "\nbucket = " + kBucket +
        "\naccess_key_id = " + test_support::S3Server::kAccessKey +
        "\nsecret_access_key = SecretOfTheTestServer0SecretOfTheTest00\n");
    ::chmod(app.write("obs.ini", ini.toUtf8()).toUtf8().constData(), 0600);
    // The runner's side of the channel in place of the fake one, its events sent as the runner
    // sends them, from "Global Misc Thread".
    ASSERT_TRUE(misc.Start());
    RegisterObsChannel(GetObsClient(), bridge_test::hub().platform());
    reply("GET", "/api/cloudDisk/getCloudDiskFile", 200, nullptr);
    reply("POST", "/api/cloudDisk/userFile", 200, nullptr);
    installTool("");
    app.write("badging.txt", "");
  }
  void TearDown() override {
    CloseObsChannel();
    CloseObsClient();
    CloudTest::TearDown();
  }

  // The user picks a new app on the cloud-disk page: it is checked with the service, queued and
  // uploaded as one object (apps travel without a tar) under "files/" + MD5 + ".apk".
  void pickApp(const QString& path) {
    const QString name = path.section('/', -1);
    test_support::runTask(file_select_road::uploadPicked(
        FileRoadVariant::cloudPage, providers->container,
        {{path, name, static_cast<std::int64_t>(QFile(path).size())}}));
  }
  static std::string keyOf(const std::string& bytes) {
    return utf8("files/" + md5Of(QByteArray::fromStdString(bytes)) + ".apk");
  }

  // The notices shown so far that start with `prefix`.
  static QStringList notices(const QStringList& shown, const QString& prefix) {
    return shown.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
  }

  int saves() const {
    int count = 0;
    for (const auto& request : service.requests())
      count += request.path == "/api/cloudDisk/userFile";
    return count;
  }

  test_support::ScopedEnv cache{"XDG_CACHE_HOME", app.path().toUtf8() + "/cache"};
  test_support::S3Server store{{kBucket}};
  ui_framework::FrameworkThread misc{"Global Misc Thread", ui_framework::kThreadGlobalMisc};
  std::optional<OutageProxy> proxy;
};

TEST_F(CloudOutage, StoreGoneMidUploadIsReportedAndTheUploadCarriesOnOnceItIsBack) {
  fault_test::Figures figures{"s3rver stops mid-upload of a cloud-disk file (12 MiB)", 0, 0, 0,
                              "objects"};
  const std::string bytes = randomBytes(12u << 20, 12);
  const QString path = file("game.apk", QByteArray::fromStdString(bytes));
  const std::string key = keyOf(bytes);
  const std::string checkpointPath = obs::defaultCheckpointPath(
      "upload", GetObsClient()->context.host_name, kBucket, key, utf8(path));

  // Part 1 is stored, parts 2 and 3 are on the wire when the store goes away.
  store.holdUploadParts({2, 3});
  pickApp(path);
  const bool midway = QTest::qWaitFor(
      [&] {
        const auto saved =
            obs::decodeUploadCheckpoint(readFile(QString::fromStdString(checkpointPath)));
        return store.heldCount() == 2 && saved && saved->etags.size() == 1;
      },
      kHangGuardMs);
  store.stop();
  ++figures.injected;
  // Lost: the file's object and its record until they are seen to have landed, and the picked
  // file should the user's disk no longer hold it as it was.
  const auto count = [&](const std::optional<std::string>& stored) {
    figures.lost = stored != bytes;
    figures.lostIn("cloud-disk records") = saves() == 0;
    figures.lostIn("user files") = readFile(path) != bytes;
  };
  count(std::nullopt);
  ASSERT_TRUE(midway);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !transfers().state().hasTask(QString::fromStdString(key)); }, kHangGuardMs))
      << "the failed task leaves the transfer list";
  const QStringList failed = notices(shown.drain(2), "notice failure game.apk 上传失败：");
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].endsWith(", 请稍后再试")) << utf8(failed[0]);
  EXPECT_FALSE(failed[0].contains("SecretOfTheTestServer")) << utf8(failed[0]);
  EXPECT_EQ(saves(), 0) << "no record for a file that is not stored";

  // The store is back: the user picks the file again and the upload carries on.
  store.start();
  EXPECT_FALSE(store.object(kBucket, key)) << "a cut-short object was stored";
  const std::size_t journal = store.journal().size();
  pickApp(path);
  const bool saved = QTest::qWaitFor([&] { return saves() == 1; }, kHangGuardMs);
  const std::optional<std::string> stored = store.object(kBucket, key);
  count(stored);
  ASSERT_TRUE(saved);
  const QStringList all = shown.drain(4);
  EXPECT_EQ(notices(all, "notice success "), QStringList{"notice success game.apk 上传成功"});
  EXPECT_EQ(notices(all, "notice failure "), failed) << "no other failure";
  ASSERT_TRUE(stored);
  EXPECT_TRUE(*stored == bytes) << "the object's bytes are the file's";
  int partsSent = 0;
  for (const auto& request : store.journal(journal)) {
    partsSent += request.method == "PUT" && request.hasQuery("partNumber");
  }
  EXPECT_EQ(partsSent, 2) << "only the parts the store lacked went again";
  // The outage was told as a failed upload; the upload the user made again stored the file.
  if (failed.size() == 1 && saves() == 1 && *stored == bytes) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

TEST_F(CloudOutage, ServiceGoneDuringTheSaveIsReportedAndTheNextUploadIsSaved) {
  fault_test::Figures figures{"service stops during an upload's save request", 0, 0, 0,
                              "cloud-disk records"};
  proxy->cutOn("/api/cloudDisk/userFile");
  ++figures.injected;
  const std::string firstBytes = randomBytes(3000, 1);
  const QString first = file("game.apk", QByteArray::fromStdString(firstBytes));
  pickApp(first);
  const bool cut = QTest::qWaitFor([&] { return proxy->outages() == 1; }, kHangGuardMs);
  const QStringList failed = notices(shown.drain(cut ? 2 : 0), "notice failure ");
  // Lost: an upload whose record never landed while the user was not told it failed, and the
  // picked file should the user's disk no longer hold it as it was.
  figures.lost = failed.isEmpty() && saves() == 0;
  figures.lostIn("user files") = readFile(first) != firstBytes;
  ASSERT_TRUE(cut);
  EXPECT_EQ(failed, QStringList{"notice failure game.apk 上传失败：连接异常"});
  EXPECT_FALSE(transfers().state().hasTask(QString::fromStdString(keyOf(firstBytes))))
      << "the task leaves the list";
  EXPECT_TRUE(QFile::exists(first));
  EXPECT_EQ(store.object(kBucket, keyOf(firstBytes)), firstBytes)
      << "the file itself reached the store";
  EXPECT_EQ(saves(), 0) << "the save never reached the service";

  proxy->restore();
  const std::string secondBytes = randomBytes(3000, 2);
  pickApp(file("tool.apk", QByteArray::fromStdString(secondBytes)));
  const bool saved = QTest::qWaitFor([&] { return saves() == 1; }, kHangGuardMs);
  figures.lost += !saved && notices(shown.drain(0), "notice failure tool.apk").isEmpty();
  ASSERT_TRUE(saved);
  const QStringList all = shown.drain(4);
  EXPECT_EQ(notices(all, "notice "), QStringList({"notice failure game.apk 上传失败：连接异常",
                                                  "notice success tool.apk 上传成功"}));
  EXPECT_FALSE(transfers().state().hasTask(QString::fromStdString(keyOf(secondBytes))));
  EXPECT_EQ(store.object(kBucket, keyOf(secondBytes)), secondBytes);
  // The lost save was told as a failed upload, the file stayed, and the next upload is saved.
  if (failed.size() == 1 && saves() == 1 &&
      store.object(kBucket, keyOf(secondBytes)) == secondBytes) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

}  // namespace
}  // namespace cloud_test
