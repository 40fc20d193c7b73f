// Uploads of a picked file whose folder is shared with a hostile local user: a link planted
// beside the file under the name its packed copy ("<md5>.tar") would have had. The application's
// channel wrapper and transfer list hand the parts to the runner's real object-storage channel,
// which stores them in s3rver on loopback. The linked file stays as it was, nothing is written
// beside the picked file, the copy lives only in the program's private folder (0600) while its
// task needs it, and it is gone after the upload succeeded, failed or was cancelled.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "bridge_fixture.h"
#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "commons/global.h"
#include "commons/native/windows_obs_channel.h"
#include "commons/utils/upload_copies.h"
#include "engine/codec/standard_method_codec.h"
#include "fake_service.h"
#include "figures.h"
#include "provider/cloud_disk_install.h"
#include "provider/transfer_data.h"
#include "run_task.h"
#include "s3_server.h"
#include "scoped_env.h"
#include "ui_framework/framework_thread.h"
#include "ui_framework/thread_manager.h"

namespace {

using bridge_test::eventually;

constexpr char kBucket[] = "packed-bucket";
constexpr char kObsChannel[] = "com.channel.obs.varno/methods";

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString md5Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

// The entries of a tar held in memory: path and content.
std::vector<std::pair<std::string, std::string>> tarEntries(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> entries;
  struct archive* reader = archive_read_new();
  archive_read_support_format_tar(reader);
  if (archive_read_open_memory(reader, bytes.data(), bytes.size()) == ARCHIVE_OK) {
    struct archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
      std::pair<std::string, std::string> read{archive_entry_pathname(entry), {}};
      char buffer[4096];
      la_ssize_t got = 0;
      while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
        read.second.append(buffer, size_t(got));
      }
      entries.push_back(std::move(read));
    }
  }
  archive_read_free(reader);
  return entries;
}

// The copy as it was when the transfer list first listed it.
struct CopySeen {
  QString path;
  mode_t permissions = 0;
  uid_t owner = 0;
  mode_t folderPermissions = 0;
};

// The process's world, made by the first test (the runner's object-storage client reads
// "obs.ini" once per process) and kept to the process's end: an application folder and a cache
// of its own, s3rver, the runner's channel on the process's messenger beside the application's
// wrapper, and "Global Misc Thread", from which the runner sends its events.
struct StoreWorld {
  StoreWorld() {
    bridge_test::hub();
    if (!folder.isValid()) throw std::runtime_error("no temporary folder");
    const std::string ini = "[obs]\nendpoint = http://" + server.host() + "\nbucket = " + kBucket +
                            "\naccess_key_id = " + test_support::S3Server::kAccessKey +
                            "\nsecret_access_key = SecretOfTheTestServer0SecretOfTheTest00\n";
    const std::string iniPath = folder.path().toStdString() + "/obs.ini";
    std::ofstream(iniPath) << ini;
    ::chmod(iniPath.c_str(), 0600);
    RegisterObsChannel(GetObsClient(), bridge_test::hub().platform());
    if (!misc.Start()) throw std::runtime_error("Global Misc Thread did not start");
    WindowsObsChannel::instance();
  }

  QTemporaryDir folder;
  test_support::ScopedEnv appEnv{"VEYRA_APP_DIR", folder.path().toUtf8()};
  test_support::ScopedEnv cacheEnv{"XDG_CACHE_HOME", (folder.path() + "/cache").toUtf8()};
  test_support::S3Server server{{kBucket}};
  ui_framework::FrameworkThread misc{"Global Misc Thread", ui_framework::kThreadGlobalMisc};
};

// Each test: the fake service answering the record saves, the application's transfer list,
// the runner's upload results as they are sent, and the copy as the list first showed it.
class PackedCopy : public testing::Test {
 protected:
  static StoreWorld& world() {
    static StoreWorld* made = new StoreWorld;  // lives to the process's end
    return *made;
  }

  void SetUp() override {
    folder = &world().folder;
    server = &world().server;
    bridge_test::hub().SetTraceHook([this](const engine::MessageTraceRecord& record) {
      if (record.channel != kObsChannel || record.sender != engine::MessengerSide::kPlatform) {
        return;
      }
      const engine::MethodCall call = engine::StandardMethodCodec::GetInstance().DecodeMethodCall(
          record.message.data(), record.message.size());
      if (call.method_name() != "OnUploadResult") return;
      const auto& map = std::get<engine::EncodableMap>(*call.arguments());
      const std::lock_guard lock(resultsMutex);
      results.push_back(std::get<std::string>(map.at(engine::EncodableValue("taskId"))));
    });
    service.start();
    service.reply("POST", "/api/cloudDisk/userFile",
                  fake_service::Reply::envelope(200, nullptr, "success"));
    Global::apiBase = QString::fromStdString(service.baseUrl());
    Global::fileHost =
        QString("http://") + QString::fromStdString(server->host()) + "/" + kBucket + "/";
    providers = std::make_unique<bridge_test::AppProviders>();
    installCloudDisk(providers->container);
    watching = transfers().listen([this](const TransferDataState& state) {
      for (const auto& [taskId, parts] : state.uploadProgressMap) {
        if (parts.size() < 2 || seen) continue;
        struct stat copy {};
        struct stat folder {};
        const QByteArray path = QFile::encodeName(parts[1].filePath);
        const QByteArray parent = QFile::encodeName(QFileInfo(parts[1].filePath).path());
        if (::lstat(path.constData(), &copy) != 0 || ::lstat(parent.constData(), &folder) != 0) {
          continue;
        }
        seen =
            CopySeen{parts[1].filePath, copy.st_mode & 07777, copy.st_uid, folder.st_mode & 07777};
      }
    });
  }
  void TearDown() override {
    bridge_test::hub().SetTraceHook(nullptr);
    watching = {};
    providers.reset();
    Global::apiBase.clear();
    Global::fileHost.clear();
  }

  TransferDataNotifier& transfers() { return providers->container.read<TransferDataNotifier>(); }

  // A picked file in a shared folder, with a link under its copy's old name to `victim`.
  QString pickedBesideALink(const QString& name, const QByteArray& bytes, const QString& victim) {
    const QString shared = folder->path() + "/shared-" + name;
    QDir().mkpath(shared);
    const QString path = shared + "/" + name;
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    EXPECT_TRUE(QFile::link(victim, shared + "/" + md5Of(bytes) + ".tar"));
    return path;
  }
  // Hands the file to the channel wrapper as the file-selection road does; returns its task id.
  QString upload(const QString& path, const QByteArray& bytes) {
    auto outcome = WindowsObsChannel::instance().uploadFile(path, QFileInfo(path).fileName(),
                                                            md5Of(bytes), ".txt", bytes.size());
    EXPECT_EQ(test_support::runTask(std::move(outcome)).failure, nullptr);
    return "files/" + md5Of(bytes) + ".txt";
  }
  int resultsFor(const QString& taskId) {
    const std::lock_guard lock(resultsMutex);
    return int(std::count(results.begin(), results.end(), taskId.toStdString()));
  }
  bool copyExists() const {
    struct stat status {};
    return seen && ::lstat(QFile::encodeName(seen->path).constData(), &status) == 0;
  }
  // The copy was private when listed: 0600, the user's, in a 0700 folder of the program.
  void expectPrivateCopy() const {
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->path.startsWith(upload_copies::folder() + "/")) << seen->path.toStdString();
    EXPECT_EQ(seen->permissions, 0600u);
    EXPECT_EQ(seen->owner, ::geteuid());
    EXPECT_EQ(seen->folderPermissions, 0700u);
  }

  QTemporaryDir* folder = nullptr;
  test_support::S3Server* server = nullptr;

  bridge_test::ShownMessages shown;
  fake_service::FakeService service;
  std::unique_ptr<bridge_test::AppProviders> providers;
  Subscription watching;
  std::optional<CopySeen> seen;
  std::mutex resultsMutex;
  std::vector<std::string> results;
};

TEST_F(PackedCopy, ALinkPlantedBesideThePickedFileIsNeverFollowedAndTheUploadSucceeds) {
  fault_test::Figures figures{"link planted under the packed copy's name", 0, 0, 0, "user files"};
  const QString victim = folder->path() + "/victim.txt";
  {
    QFile out(victim);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("the victim's own bytes");
  }
  const QByteArray bytes = "notes in a shared folder\n" + QByteArray(70000, 'n');
  const QString path = pickedBesideALink("notes.txt", bytes, victim);
  ++figures.injected;
  const QStringList before = entriesOf(QFileInfo(path).path());

  const QString taskId = upload(path, bytes);
  const bool ended = eventually([&] { return !transfers().state().hasTask(taskId); });
  // Lost: the user's files the upload damaged, the picked one or the one the link points at.
  figures.lost = (readAll(victim) != "the victim's own bytes") + (readAll(path) != bytes);
  ASSERT_TRUE(ended);
  expectPrivateCopy();
  EXPECT_EQ(readAll(victim), "the victim's own bytes");
  EXPECT_EQ(entriesOf(QFileInfo(path).path()), before);
  EXPECT_FALSE(copyExists()) << "the copy stayed after the upload";

  const std::optional<std::string> stored = server->object(kBucket, taskId.toStdString());
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(*stored == bytes.toStdString());
  const std::optional<std::string> packed =
      server->object(kBucket, "files/" + md5Of(bytes).toStdString() + ".tar");
  ASSERT_TRUE(packed.has_value());
  const auto entries = tarEntries(*packed);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "data/media/0/Download/" + md5Of(bytes).toStdString() + ".txt");
  EXPECT_TRUE(entries[0].second == bytes.toStdString());
  EXPECT_EQ(service.requestCount(), 1u) << "the record was saved once";
  if (readAll(victim) == "the victim's own bytes" && !copyExists() && entries.size() == 1) {
    ++figures.survived;
  }
  figures.report();
}

// Both parts are held on the wire while the copy exists; then the store answers 503 (a failed
// upload), or the user cancels the task first.
TEST_F(PackedCopy, TheCopyIsGoneAfterAFailedOrACancelledUpload) {
  fault_test::Figures figures{"upload failed or cancelled with its copy on the wire", 0, 0, 0,
                              "copies left"};
  const QString victim = folder->path() + "/victim-2.txt";
  {
    QFile out(victim);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("another victim");
  }
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "failed");
    seen.reset();
    const QByteArray bytes =
        QByteArray(cancelled ? "cancelled " : "failed ") + QByteArray(30000, cancelled ? 'c' : 'f');
    const QString path = pickedBesideALink(cancelled ? "cancel.txt" : "fail.txt", bytes, victim);
    server->holdUploadParts({1});
    ++figures.injected;
    const QString taskId = upload(path, bytes);
    // Not asserted: the upload is let go on and waited for all the same, and what it leaves
    // counted.
    EXPECT_TRUE(eventually([&] { return server->heldCount() == 2; })) << server->heldCount();
    expectPrivateCopy();
    EXPECT_TRUE(copyExists());
    if (cancelled) {
      FileChannel task;
      task.fileName = taskId;
      transfers().removeUploadTask(task);
      EXPECT_FALSE(copyExists()) << "the copy stayed after the cancel";
    }
    server->release();
    // Both parts' results arrived: nothing the upload does comes later.
    const bool ended = eventually([&] { return resultsFor(taskId) == 2; }) &&
                       eventually([&] { return !transfers().state().hasTask(taskId); });
    figures.lost += copyExists();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(copyExists()) << "the copy stayed";
    EXPECT_EQ(readAll(victim), "another victim");
    EXPECT_EQ(service.requestCount(), 0u) << "no record is saved";
    if (!copyExists()) ++figures.survived;
  }
  figures.report();
}

}  // namespace
