// The folder a download writes into is a small tmpfs that is full while it downloads: the
// updater's folder beside the program for the upgrade package, the application folder for a
// clipboard file. The user is told the download failed, no part of the file is left in the
// folder, and once there is room again the same screen downloads the file whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

#include "commons/download/file_download.h"
#include "commons/executable_folder.h"
#include "commons/global.h"
#include "commons/network/reader/trusted_roots.h"
#include "commons/utils/overlay/overlay_host.h"
#include "commons/widgets/varno_dialog_builder.h"
#include "fake_service.h"
#include "figures.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "scoped_env.h"
#include "screen/device/clipboard/clipboard_dialog.h"
#include "screen/dialog/pc_upgrading_dialog.h"
#include "small_disk.h"

namespace {

using fake_service::FakeService;
using fake_service::Reply;
using fault_test::SmallDisk;
using namespace std::chrono_literals;

constexpr std::uint64_t kDisk = 4u << 20;
constexpr std::size_t kFile = 1u << 20;  // larger than what is left

std::string fileBytes(char seed) {
  std::string bytes(kFile, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

Reply fileReply(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  reply.contentType = "application/octet-stream";
  return reply;
}

QString shownToast() {
  auto* shown = qobject_cast<VarnoToastWidget*>(OverlayHost::instance().toastContent());
  return shown ? shown->message() : QString();
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the folder but the filler, hidden ones (a download's part) too, relative to it.
QStringList filesUnder(const QString& folder) {
  QStringList files;
  QDir root(folder);
  const auto entries =
      root.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      for (const QString& inner : filesUnder(entry.filePath())) {
        files << entry.fileName() + "/" + inner;
      }
    } else if (entry.fileName() != "filler") {
      files << entry.fileName();
    }
  }
  return files;
}

// The bytes of the files under the folder but the filler.
qint64 bytesUnder(const QString& folder) {
  qint64 bytes = 0;
  for (const QString& file : filesUnder(folder)) bytes += QFileInfo(folder + "/" + file).size();
  return bytes;
}

class DiskFull : public testing::Test {
 protected:
  DiskFull() = default;
  // The small disk mounted on the folder `at`, with the application folder apart from it.
  explicit DiskFull(const QString& at) : disk(kDisk, at), apart(std::in_place) {}

  void SetUp() override {
    test_support::offscreenApplication();
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    appDir.emplace("VEYRA_APP_DIR", QFile::encodeName(apart ? apart->path() : disk.path()));
    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    OverlayHost::instance().install(host.get());
    files.start();
    trusted_roots::setExtra(QByteArray::fromStdString(files.certificatePem()));
  }
  void TearDown() override {
    trusted_roots::setExtra({});
    OverlayHost::instance().install(nullptr);
  }

  // Clears the toasts of an earlier step.
  void resetOverlays() {
    OverlayHost::instance().install(nullptr);
    OverlayHost::instance().install(host.get());
  }

  QString url(const std::string& path) const {
    return QString::fromStdString(files.baseUrl() + path);
  }

  SmallDisk disk{kDisk};
  std::optional<QTemporaryDir> apart;
  std::optional<test_support::ScopedEnv> appDir;
  std::unique_ptr<QWidget> host;
  FakeService files{FakeService::Options{.tls = true}};
  fault_test::Figures figures{"", 0, 0, 0, fault_test::kBytesMissing};
};

// The package goes into the updater's folder beside the program (this test program has a
// folder of its own), wherever the application folder is.
class UpdaterDiskFull : public DiskFull {
 protected:
  UpdaterDiskFull() : DiskFull(programFolder() + "Solvard") {}
};

TEST_F(UpdaterDiskFull, UpgradeDownloadFailsCleanlyAndWorksOnceThereIsRoom) {
  const std::string package = fileBytes('u');
  files.reply("GET", "/pkg/client-2.0.exe", fileReply(package));
  PcUpgradingDialog::downloadOptions() = {.retries = 1, .retryDelay = 1ms};
  auto dialog = std::make_unique<PcUpgradingDialog>(
      QStringLiteral("2.0"), QStringLiteral("修复若干问题"), url("/pkg/client-2.0.exe"),
      QStringLiteral("125"), QStringLiteral("client-2.0.exe"));
  dialog->show();
  const auto upgrade = [&] {
    QTest::mouseClick(dialog->upgradeButton(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return dialog->finished() || !dialog->downloading(); }, 60000);
  };

  figures.fault = "disk full during the upgrade download";
  disk.fill(64u << 10);
  ++figures.injected;
  const bool firstEnded = upgrade();
  // Lost: the package's bytes not written as they are, until a download writes them.
  figures.lost =
      fault_test::bytesNotKept(package, readAll(disk.path() + "/client-2.0.exe").toStdString());
  figures.lostIn(fault_test::kBytesLeftBehind) = bytesUnder(disk.path());
  ASSERT_TRUE(firstEnded);
  EXPECT_FALSE(dialog->finished());
  EXPECT_EQ(shownToast(), "[client-2.0.exe]下载失败");
  EXPECT_TRUE(dialog->upgradeButton()->isVisible()) << "the choice is offered again";
  EXPECT_EQ(filesUnder(disk.path()), QStringList()) << "nothing half-written is left";
  const bool clean = !dialog->finished() && shownToast() == "[client-2.0.exe]下载失败" &&
                     filesUnder(disk.path()).isEmpty();

  disk.makeRoom();
  resetOverlays();
  const bool ended = upgrade();
  const QByteArray stored = readAll(disk.path() + "/client-2.0.exe");
  // Lost: the package's bytes the download the user made again did not write as they are.
  figures.lost = fault_test::bytesNotKept(package, stored.toStdString());
  ASSERT_TRUE(ended);
  EXPECT_TRUE(dialog->finished());
  EXPECT_EQ(stored, QByteArray::fromStdString(package));
  EXPECT_EQ(filesUnder(disk.path()), QStringList({"client-2.0.exe"}));
  EXPECT_EQ(filesUnder(apart->path()), QStringList()) << "the package went elsewhere";
  // Told as a failed download, nothing half-written, and whole once there is room.
  if (clean && dialog->finished() && stored == QByteArray::fromStdString(package)) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
  PcUpgradingDialog::downloadOptions() = {};
}

TEST_F(DiskFull, ClipboardDownloadFailsCleanlyAndWorksOnceThereIsRoom) {
  const std::string clip = fileBytes('c');
  files.reply("GET", "/clip/report.bin", fileReply(clip));
  ClipboardDialog dialog(QStringLiteral("D1"));
  const auto download = [&] {
    resetOverlays();
    test_support::runTask(dialog._downloadFile(url("/clip/report.bin"), "report.bin"));
    return QTest::qWaitFor([&] { return !shownToast().isEmpty(); }, 60000);
  };

  QDir().mkpath(disk.path() + "/downloads");
  figures.fault = "disk full during a clipboard download";
  disk.fill(64u << 10);
  ++figures.injected;
  const bool firstEnded = download();
  // Lost: the file's bytes not written as they are, until a download writes them.
  figures.lost =
      fault_test::bytesNotKept(clip, readAll(disk.path() + "/downloads/report.bin").toStdString());
  figures.lostIn(fault_test::kBytesLeftBehind) = bytesUnder(disk.path());
  ASSERT_TRUE(firstEnded);
  EXPECT_EQ(shownToast(), "[report.bin]下载失败");
  EXPECT_EQ(filesUnder(disk.path()), QStringList()) << "nothing half-written is left";
  const bool clean = shownToast() == "[report.bin]下载失败" && filesUnder(disk.path()).isEmpty();

  disk.makeRoom();
  const bool ended = download();
  const QByteArray stored = readAll(disk.path() + "/downloads/report.bin");
  // Lost: the file's bytes the download the user made again did not write as they are.
  figures.lost = fault_test::bytesNotKept(clip, stored.toStdString());
  ASSERT_TRUE(ended);
  EXPECT_TRUE(shownToast().startsWith("已下载到[")) << shownToast().toStdString();
  EXPECT_EQ(stored, QByteArray::fromStdString(clip));
  // Told as a failed download, nothing half-written, and whole once there is room.
  if (clean && stored == QByteArray::fromStdString(clip)) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
}

}  // namespace
