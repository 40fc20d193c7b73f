// Answers trickled a byte at a time, from a peer that keeps the connection alive without ever
// finishing it, so that no idle time-out ever fires: a clipboard download and a picture fetch end
// on the minimum rate instead (its window shortened for the test), the download with its failure
// told and nothing kept, the picture dropped with its placeholder left in place.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>

#include "commons/download/file_download.h"
#include "commons/executable_folder.h"
#include "commons/widgets/network_image.h"
#include "figures.h"
#include "long_answer_server.h"
#include "offscreen_app.h"
#include "run_task.h"
#include "screen/device/clipboard/clipboard_dialog.h"
#include "temp_app_dir.h"
#include "toast_window.h"

namespace {

using namespace std::chrono_literals;
using fault_test::LongAnswerServer;

// The minimum rate with a window short enough for a test; the minimum is the shipped one.
constexpr TransferRateGuard::Limits kShortWindow{.window = 1500ms, .minimumBytes = 16 * 1024};
// One byte every 20 ms: 75 bytes a window, far below the minimum, and never idle.
constexpr auto kTrickle = 20ms;
// Only bounds a hang: each wait below ends on its event.
constexpr auto kHangGuard = 60s;

bool downloadEnded(DownloadStatus status) {
  return status == DownloadStatus::complete || status == DownloadStatus::notFound ||
         status == DownloadStatus::failed;
}

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 2) + " s"; }

class TrickledTransfers : public testing::Test {
 protected:
  void SetUp() override {
    downloads = ClipboardDialog::downloadOptions();
    pictures = NetworkImage::fetchMinimumRate();
  }
  void TearDown() override {
    ClipboardDialog::downloadOptions() = downloads;
    NetworkImage::fetchMinimumRate() = pictures;
  }

  QString shownToast() const { return window.shownToast(); }

  test_support::TempAppDir appFolder;
  fault_test::ToastWindow window;
  FileDownload::Options downloads;
  TransferRateGuard::Limits pictures;
};

TEST_F(TrickledTransfers, ATrickledDownloadFailsOnTheMinimumRateWithItsToastAndKeepsNothing) {
  fault_test::Figures figures{"a clipboard download trickled a byte at a time", 0, 0, 0,
                              fault_test::kBytesLeftBehind};
  ClipboardDialog::downloadOptions().minimumRate = kShortWindow;
  ClipboardDialog::downloadOptions().retryDelay = 1ms;  // a retry, were there one, comes at once
  LongAnswerServer trickle(LongAnswerServer::endlessText(1 << 20),
                           LongAnswerServer::Framing::announced, kTrickle);
  ClipboardDialog dialog(QStringLiteral("D1"));
  QElapsedTimer elapsed;
  elapsed.start();
  test_support::runTask(
      dialog._downloadFile(QString::fromStdString(trickle.baseUrl()) + "/slow.bin", "slow.bin"));
  QPointer<FileDownload> download = dialog.currentDownload();
  ASSERT_NE(download, nullptr);
  ++figures.injected;
  std::optional<DownloadStatus> end;
  int attempts = 0;
  const QObject listening;  // goes before what the listener writes
  QObject::connect(download, &FileDownload::statusChanged, &listening, [&](DownloadStatus status) {
    if (!downloadEnded(status)) return;
    end = status;
    attempts = download->attempts();
  });
  const bool ended =
      QTest::qWaitFor([&] { return end.has_value(); }, int(kHangGuard.count() * 1000));
  const qint64 took = elapsed.elapsed();
  const QString folder = executableFolder() + "downloads";
  const QStringList kept = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  const bool hungUp = trickle.waitForEndedConnection(kHangGuard);
  for (const QString& name : kept) figures.lost += QFileInfo(folder + "/" + name).size();
  const QString toast = shownToast();
  if (ended && end == DownloadStatus::failed && kept.isEmpty() && hungUp &&
      toast == "[slow.bin]下载失败") {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.fault += std::string(ended ? " (ended after " : " (still running after ") +
                   seconds(took).toStdString() + ", window " +
                   seconds(kShortWindow.window.count()).toStdString() + ")";
  figures.report();

  ASSERT_TRUE(ended) << "the trickled download never ended";
  EXPECT_EQ(end, DownloadStatus::failed);
  EXPECT_EQ(attempts, 1) << "a trickle was tried again";
  EXPECT_EQ(toast, "[slow.bin]下载失败");
  EXPECT_TRUE(kept.isEmpty()) << kept.join(',').toStdString();
  EXPECT_TRUE(hungUp) << "the client kept the connection";
  EXPECT_EQ(trickle.wholeAnswers(), 0);
}

TEST_F(TrickledTransfers, ATrickledPictureIsDroppedAndItsPlaceholderStays) {
  fault_test::Figures figures{"a picture fetch trickled a byte at a time", 0, 0, 0, "placeholders"};
  NetworkImage::fetchMinimumRate() = kShortWindow;
  LongAnswerServer trickle(LongAnswerServer::endlessText(1 << 20),
                           LongAnswerServer::Framing::announced, kTrickle);
  NetworkImage picture(QString(), QSize(64, 64), window.widget());
  picture.show();
  QSignalSpy finished(&picture, &NetworkImage::loadFinished);
  QElapsedTimer elapsed;
  elapsed.start();
  picture.setUrl(QString::fromStdString(trickle.baseUrl()) + "/icon.png");
  ++figures.injected;
  const bool ended = finished.count() > 0 || finished.wait(int(kHangGuard.count() * 1000));
  const qint64 took = elapsed.elapsed();
  const bool hungUp = trickle.waitForEndedConnection(kHangGuard);
  const bool dropped = ended && !finished.first().first().toBool();
  // Lost: the placeholder, when what the trickle brought took its place.
  figures.lost = picture.showsPicture() ? 1 : 0;
  if (dropped && !picture.showsPicture() && !picture.loading() && hungUp) ++figures.survived;
  figures.fault += std::string(ended ? " (given up after " : " (still fetching after ") +
                   seconds(took).toStdString() + ", window " +
                   seconds(kShortWindow.window.count()).toStdString() + ")";
  figures.report();

  ASSERT_TRUE(ended) << "the trickled picture was never given up";
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(picture.showsPicture()) << "the placeholder went";
  EXPECT_FALSE(picture.loading());
  EXPECT_TRUE(hungUp) << "the client kept the connection";
  EXPECT_EQ(trickle.wholeAnswers(), 0);
}

}  // namespace
