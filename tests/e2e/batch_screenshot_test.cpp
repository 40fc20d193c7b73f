// Road: a user places three phones in the control area from the device list, ticks them and
// chooses "截图" in the cloud-phone functions; the runner writes one PNG file of each phone's
// screen into the application's screenshot folder and shows that folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSet>
#include <QWidget>

#include "e2e_ui.h"
#include "e2e_world.h"
#include "utils/open_folder.h"

namespace e2e {
namespace {

const QStringList kPhones = {"直播01", "直播03", "直播05"};

class BatchScreenshotRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    SetFolderOpener({});
    World::stop();
  }
};

// Distinct colours, counted up to a small bound: a blank picture has one.
int colours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height() && seen.size() < 16; y += 7) {
    for (int x = 0; x < image.width() && seen.size() < 16; x += 7) seen.insert(image.pixel(x, y));
  }
  return seen.size();
}

TEST_F(BatchScreenshotRoad, ThreeTickedPhonesGiveThreePngFilesOfTheirScreens) {
  // Fake: the desktop's file manager. There is no desktop session here, and the real one would
  // open a window on the developer's screen; the recorder keeps the folder the runner shows.
  QStringList shownFolders;
  SetFolderOpener([&shownFolders](const std::string& path) {
    shownFolders << QString::fromStdString(path);
    return true;
  });

  World& world = World::get();
  ASSERT_TRUE(ui::logInAndPlacePhones(kDemoAccount, "直播", kPhones));
  ASSERT_TRUE(world.waitForStreaming(kPhones));
  ASSERT_TRUE(ui::waitFor([] { return ui::tiles().size() == kPhones.size(); }))
      << ui::tiles().size() << " tiles";
  ASSERT_TRUE(ui::selectAllPlaced()) << "selected: " << ui::selectedCount();

  const QDir folder(world.appFolder() + QStringLiteral("/screenshot"));
  const auto screenshots = [&folder] {
    return folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  };
  ASSERT_TRUE(screenshots().isEmpty());
  ASSERT_TRUE(ui::chooseMenuEntry(QStringLiteral("截图")));
  // Each file is written on its phone's frame thread: the step ends when all three are whole.
  const auto whole = [&] {
    const QStringList files = screenshots();
    if (files.size() != kPhones.size()) return false;
    for (const QString& file : files) {
      if (QImage(folder.filePath(file)).isNull()) return false;
    }
    return true;
  };
  ASSERT_TRUE(ui::waitFor(whole)) << screenshots().join(",").toStdString();

  // One file per phone, named after it, each a whole simulated screen that is not blank.
  for (const QString& name : kPhones) {
    const QStringList files = folder.entryList({name + QStringLiteral("@*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << name.toStdString();
    const QImage image(folder.filePath(files.front()));
    ASSERT_FALSE(image.isNull()) << files.front().toStdString() << " is no PNG";
    EXPECT_TRUE(image.size() == QSize(720, 1280) || image.size() == QSize(1280, 720))
        << name.toStdString() << ": " << image.width() << "x" << image.height();
    EXPECT_GT(colours(image), 3) << name.toStdString() << " is blank";
  }
  EXPECT_TRUE(ui::waitFor([&] { return !shownFolders.isEmpty(); }));
  EXPECT_TRUE(shownFolders.value(0).startsWith(folder.absolutePath()))
      << shownFolders.value(0).toStdString();
}

}  // namespace
}  // namespace e2e
