// A batch screenshot while the application folder's disk is full: no picture cut short appears
// in "screenshot/" and no part is left behind, the request stays pending (every failure is
// logged), and once there is room the next full-size frame is written and the phone returns to
// its preview level.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScopeGuard>

#include "engine/textures/texture_registrar.h"
#include "figures.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"
#include "small_disk.h"

namespace fault_test {
extern SmallDisk* g_app_disk;
}

namespace sessions_test {
namespace {

const Phone kOne{"dev-1", "p1", "secret-1", "Phone One", "C-001"};

// The pictures under their own names (a write in progress has a ".part" name of its own).
QStringList Screenshots() {
  return QDir(QString::fromStdString(AppFolder() + "screenshot"))
      .entryList({"*.png"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Every file of the folder, parts included.
QStringList FolderFiles() {
  return QDir(QString::fromStdString(AppFolder() + "screenshot"))
      .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(ScreenshotDiskFull, NothingIsLeftAndTheNextFrameIsWrittenOnceThereIsRoom) {
  fault_test::SmallDisk* disk = fault_test::g_app_disk;
  if (disk == nullptr) GTEST_SKIP() << "the application folder could not be put on a tmpfs";
  fault_test::Figures figures{"disk full during a batch screenshot", 0, 0, 0, "files"};
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1"})}}));
  QDir().mkpath(QString::fromStdString(AppFolder() + "screenshot"));
  brix_item* session = SessionOf(kOne.id);
  ASSERT_NE(session, nullptr);

  disk->fill(0);
  const auto room = qScopeGuard([disk] { disk->makeRoom(); });  // also when a check fails
  ++figures.injected;
  app.Success("BatchScreenshot", Map({{"ids", Texts({"dev-1"})}}));
  // The stream switched to full size for the picture; frames at that size keep failing.
  ASSERT_TRUE(WaitForCalls(podsim, "p1", 8, 1));
  Pump(600ms);
  EXPECT_TRUE(session->screenshot_pending()) << "a failed write cleared the request";
  EXPECT_EQ(Screenshots(), QStringList()) << "no picture cut short under its name";
  const bool clean = session->screenshot_pending() && Screenshots().isEmpty();

  disk->makeRoom();
  ASSERT_TRUE(WaitForCalls(podsim, "p1", 8, 2, 30000ms)) << "the preview level did not return";
  EXPECT_FALSE(session->screenshot_pending());
  const QStringList written = Screenshots();
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(FolderFiles(), written) << "no part of a failed write is left behind";
  const QImage picture(QString::fromStdString(AppFolder() + "screenshot/") + written.front());
  EXPECT_EQ(picture.size(), QSize(720, 1280));
  if (clean && picture.size() == QSize(720, 1280)) ++figures.survived;
  figures.report();
  QDir(QString::fromStdString(AppFolder() + "screenshot")).removeRecursively();
}

}  // namespace
}  // namespace sessions_test
