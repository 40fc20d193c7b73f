// A batch screenshot while the application folder's disk fills up: the picture written while
// there was room is kept, the one the disk had no room for leaves nothing behind (no part, no
// picture cut short), its phone's request ends and its stream returns to the preview level, and
// the user is told which phone's screenshot was not saved, in one notice. Once there is room,
// the next batch writes both. A batch into a folder on a read-only file system ends every
// phone's request at its first full-size frame and tells the user once.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>

#include "control/screenshot_notice.h"
#include "figures.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"
#include "small_disk.h"

namespace fault_test {
extern SmallDisk* g_app_disk;
}

namespace sessions_test {
namespace {

constexpr std::uint64_t kPage = 4096;  // what a tmpfs gives a file at a time

QDir Folder() { return QDir(QString::fromStdString(AppFolder() + "screenshot")); }

// The pictures under their own names (a write in progress has a ".part" name of its own).
QStringList Screenshots() {
  return Folder().entryList({"*.png"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Every file of the folder, parts included.
QStringList FolderFiles() { return Folder().entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Takes a batch screenshot of the sync group and waits until every phone's stream is back at
// the preview level (its `count`-th level call).
bool Batch(AppSide& app, const PodsimProcess& podsim, std::size_t count) {
  app.Success("BatchScreenshot", Map({{"ids", Texts({"dev-1", "dev-2"})}}));
  for (const Phone& phone : {kOne, kTwo}) {
    if (!WaitForCalls(podsim, phone.pod, 8, count, 30000ms)) return false;
  }
  return true;
}

TEST(ScreenshotDiskFull, PicturesWrittenAreKeptTheOneWithoutRoomIsToldAndLeavesNothing) {
  fault_test::SmallDisk* disk = fault_test::g_app_disk;
  if (disk == nullptr) GTEST_SKIP() << "the application folder could not be put on a tmpfs";
  fault_test::Figures figures{"disk full during a batch screenshot", 0, 0, 0, "screenshots"};
  PodsimProcess podsim(PodsOf({kOne, kTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne, kTwo}));
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1", "dev-2"})}}));
  Folder().removeRecursively();
  const auto cleanUp = qScopeGuard([disk] {
    disk->makeRoom();
    Folder().removeRecursively();
  });

  // With room: how much of the disk one picture takes.
  ASSERT_TRUE(Batch(app, podsim, 2));
  ASSERT_EQ(Screenshots().size(), 2);
  std::uint64_t picture = 0;
  for (const QString& name : Screenshots()) {
    const auto size = static_cast<std::uint64_t>(QFileInfo(Folder().filePath(name)).size());
    picture = std::max(picture, (size + kPage - 1) / kPage * kPage);
    Folder().remove(name);
  }
  EXPECT_EQ(ShownScreenshotNotice(), nullptr) << "a notice without a failure";

  // Room for one picture and a half: the first phone's fits, the second's cannot.
  disk->fill(picture + picture / 2);
  ++figures.injected;
  const bool batched = Batch(app, podsim, 4);
  const QStringList written = Screenshots();
  // Lost: of the one picture there was room for, what is not kept whole under its name.
  int whole = 0;
  for (const QString& name : written)
    whole += QImage(Folder().filePath(name)).size() == QSize(720, 1280);
  figures.lost = std::max(0, 1 - whole);
  ASSERT_TRUE(batched) << "a phone's stream stayed at the screenshot level";
  ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
  EXPECT_EQ(FolderFiles(), written) << "no part of the failed picture is left behind";
  const bool firstKept = written.front().startsWith("Phone One@");
  const Phone& failed = firstKept ? kTwo : kOne;
  EXPECT_EQ(QImage(Folder().filePath(written.front())).size(), QSize(720, 1280));
  EXPECT_FALSE(SessionOf(failed.id)->screenshot_pending()) << "the request did not end";

  // The user is told, once, which phone's screenshot was not saved and why.
  ASSERT_TRUE(QTest::qWaitFor([] { return ShownScreenshotNotice() != nullptr; }, 30000));
  QMessageBox* notice = ShownScreenshotNotice();
  EXPECT_EQ(notice->windowTitle(), "系统提示");
  EXPECT_EQ(notice->text(), "磁盘空间不足，以下云手机的截图未能保存，请清理磁盘空间后重新截图：\n" +
                                QString::fromStdString(failed.name));
  int notices = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    notices += widget->objectName() == "ScreenshotNotice" && widget->isVisible();
  EXPECT_EQ(notices, 1);
  // The picture without room was told, the other kept, nothing half-written left.
  if (written.size() == 1 && FolderFiles() == written &&
      notice->text().endsWith(QString::fromStdString(failed.name))) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();

  // "OK" dismisses it; with room again, the next batch writes both.
  QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_EQ(ShownScreenshotNotice(), nullptr);
  disk->makeRoom();
  Folder().remove(written.front());
  ASSERT_TRUE(Batch(app, podsim, 6));
  EXPECT_EQ(Screenshots().size(), 2);
  EXPECT_EQ(ShownScreenshotNotice(), nullptr);
}

// A read-only tmpfs mounted on a folder for the object's life; mounted() is false where mounting
// is not allowed.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const QString& folder) : _target(QFile::encodeName(folder)) {
    _mounted = ::mount("tmpfs", _target.constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                       "size=1m,mode=0755") == 0;
  }
  ~ReadOnlyMount() { unmount(); }
  bool mounted() const { return _mounted; }
  void unmount() {
    if (_mounted) ::umount2(_target.constData(), MNT_DETACH);
    _mounted = false;
  }

 private:
  QByteArray _target;
  bool _mounted = false;
};

TEST(ScreenshotReadOnlyFolder, EveryRequestEndsAtItsFirstFrameAndTheUserIsToldOnce) {
  LoggedErrors errors({kOne.id, kOne.name, kTwo.id, kTwo.name});
  ScreenshotNoticeShows shows;
  QDir().mkpath(Folder().path());
  ReadOnlyMount readOnly(Folder().path());
  if (!readOnly.mounted()) GTEST_SKIP() << "a read-only file system could not be mounted";
  fault_test::Figures figures{"read-only folder during a batch screenshot", 0, 0, 0, "screenshots"};
  PodsimProcess podsim(PodsOf({kOne, kTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne, kTwo}));
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1", "dev-2"})}}));
  const auto cleanUp = qScopeGuard([&readOnly] {
    if (QMessageBox* notice = ShownScreenshotNotice()) notice->accept();
    readOnly.unmount();
    Folder().removeRecursively();
  });

  // Each phone's first full-size frame fails; its request ends, its stream returns to the
  // preview level, and later frames try nothing more.
  ++figures.injected;
  EXPECT_TRUE(Batch(app, podsim, 2)) << "a phone's stream stayed at the screenshot level";
  for (const Phone& phone : {kOne, kTwo}) {
    EXPECT_TRUE(WaitForMoreFrames(*SessionOf(phone.id), 10));
    EXPECT_FALSE(SessionOf(phone.id)->screenshot_pending()) << phone.id;
  }
  const QStringList written = FolderFiles();
  EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
  EXPECT_EQ(errors.count(), 2) << "one error logged a phone";

  // One notice lists both phones under the cause.
  EXPECT_TRUE(QTest::qWaitFor(
      [] {
        QMessageBox* notice = ShownScreenshotNotice();
        return notice != nullptr && notice->text().count(QLatin1Char('\n')) == 2;
      },
      30000));
  QMessageBox* notice = ShownScreenshotNotice();
  const QStringList lines =
      notice != nullptr ? notice->text().split(QLatin1Char('\n')) : QStringList();
  int told = 0;
  for (const Phone& phone : {kOne, kTwo}) told += lines.count(QString::fromStdString(phone.name));
  // Screenshots neither written nor told to the user.
  figures.lost = std::max(0, 2 - static_cast<int>(written.size()) - told);
  if (told == 2 && written.isEmpty() && shows.count() == 1) {
    ++figures.survived;
    ++figures.toldAndKept;
  }
  figures.report();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(lines.front(), "以下云手机的截图未能保存到截图文件夹，请检查该文件夹后重新截图：");
  EXPECT_EQ(told, 2);
  EXPECT_EQ(shows.count(), 1);

  // "OK" dismisses it; with the folder writable again, the next batch writes both.
  QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_EQ(ShownScreenshotNotice(), nullptr);
  readOnly.unmount();
  ASSERT_TRUE(Batch(app, podsim, 4));
  EXPECT_EQ(Screenshots().size(), 2);
  EXPECT_EQ(shows.count(), 1);
}

}  // namespace
}  // namespace sessions_test
