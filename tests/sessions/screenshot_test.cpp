// Screenshots: the PNG writer decoded back, the file names, and screenshots of previewed and
// controlled phones taken from their own full-size streams.
#include <gtest/gtest.h>
#include <png.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "engine/textures/texture_registrar.h"
#include "phone_screen.h"
#include "sessions/brix_item.h"
#include "sessions/png_writer.h"
#include "sessions/screenshot.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

const Phone kOne{"dev-1", "p1", "secret-1", "Phone One", "C-001"};
const Phone kTwo{"dev-2", "p2", "secret-2", "Phone Two", "C-002"};

QDir ScreenshotFolder() { return QDir(QString::fromStdString(AppFolder() + "screenshot")); }

void EmptyScreenshotFolder() {
  QDir folder = ScreenshotFolder();
  for (const QString& name : folder.entryList(QDir::Files)) folder.remove(name);
}

QStringList Screenshots(const QString& pattern = QStringLiteral("*.png")) {
  return ScreenshotFolder().entryList({pattern}, QDir::Files, QDir::Name);
}

std::string PngError(const std::function<void()>& write) {
  try {
    write();
  } catch (const PngWriteError& error) {
    return error.what();
  }
  return {};
}

TEST(SavePng, WritesBlueFirstPixelsAsRgbaAndRgbRowsTopDown) {
  QTemporaryDir folder;
  // Two rows of two BGRA pixels: blue, green / red, half-transparent white.
  const std::uint8_t bgra[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  const std::string rgba_path = folder.filePath("rgba.png").toStdString();
  SavePng(bgra, 2, 2, rgba_path, PNG_TRANSFORM_BGR, PNG_COLOR_TYPE_RGBA);
  QImage image(QString::fromStdString(rgba_path));
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 255, 255));
  EXPECT_EQ(image.pixel(1, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(image.pixel(0, 1), qRgba(255, 0, 0, 255));
  EXPECT_EQ(image.pixelColor(1, 1).alpha(), 128);

  const std::uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
  const std::string rgb_path = folder.filePath("rgb.png").toStdString();
  SavePng(rgb, 1, 2, rgb_path, PNG_TRANSFORM_IDENTITY, PNG_COLOR_TYPE_RGB);
  QImage rows(QString::fromStdString(rgb_path));
  EXPECT_FALSE(rows.hasAlphaChannel());
  EXPECT_EQ(rows.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(rows.pixel(0, 1), qRgb(40, 50, 60));

  // An existing file is replaced.
  SavePng(rgb, 1, 1, rgb_path, PNG_TRANSFORM_IDENTITY, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(QImage(QString::fromStdString(rgb_path)).size(), QSize(1, 1));
}

TEST(SavePng, RefusesOtherPixelTypesAndFilesItCannotWrite) {
  QTemporaryDir folder;
  const std::uint8_t pixels[4] = {};
  const std::string path = folder.filePath("x.png").toStdString();
  EXPECT_EQ(PngError([&] { SavePng(pixels, 1, 1, path, 0, PNG_COLOR_TYPE_GRAY); }),
            "Pixels type invalid");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  EXPECT_EQ(PngError([&] {
              SavePng(pixels, 1, 1, folder.filePath("missing/x.png").toStdString(), 0,
                      PNG_COLOR_TYPE_RGBA);
            }),
            "Failed to open file for writing");
}

TEST(ScreenshotName, NamesThePhoneAndTheTimeAndKeepsTheFileInItsFolder) {
  struct Case {
    const char* name;
    const char* code;
    const char* file;
  };
  for (const Case& c : {Case{"Phone One", "C-001", "Phone One@2024-01-02-03-04-05-C-001.png"},
                        Case{"云手机", "编号7", "云手机@2024-01-02-03-04-05-编号7.png"},
                        Case{"../../etc/x", "a\\b", ".._.._etc_x@2024-01-02-03-04-05-a_b.png"},
                        Case{"tab\there", "", "tab_here@2024-01-02-03-04-05-.png"}}) {
    EXPECT_EQ(ScreenshotFileName(c.name, c.code, "2024-01-02-03-04-05"), c.file);
  }
}

TEST(Screenshot, ABatchCapturesEveryPreviewedPhoneOfTheSyncGroupAtFullSize) {
  EmptyScreenshotFolder();
  PodsimProcess podsim(PodsOf({kOne, kTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne, kTwo}));
  // Phone Two is turned: its screenshot is landscape.
  ASSERT_EQ(podsim.ctl({"rotate", "p2", "1"}), 0);
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1", "dev-2", "dev-gone"})}}));
  const std::size_t opened = OpenedFolders().size();

  // The ids are not read: the sync group is captured, each phone with a session switched to
  // full-size frames (below).
  EXPECT_EQ(app.Success("BatchScreenshot", Map({{"ids", Texts({"dev-9"})}})),
            EncodableValue("BatchScreenshot"));
  ASSERT_EQ(OpenedFolders().size(), opened + 1);
  EXPECT_EQ(OpenedFolders().back(), AppFolder() + "screenshot/");

  // A phone returns to the preview level once its file is written.
  for (const Phone& phone : {kOne, kTwo}) {
    ASSERT_TRUE(WaitForCalls(podsim, phone.pod, 8, 2, 30000ms)) << phone.id;
  }
  ASSERT_EQ(Screenshots().size(), 2);
  const QRegularExpression name(
      QStringLiteral(R"(^Phone (One|Two)@\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}-C-00[12]\.png$)"));
  for (const QString& file : Screenshots())
    EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
  const QImage one(ScreenshotFolder().filePath(Screenshots(QStringLiteral("Phone One@*")).front()));
  const QImage two(ScreenshotFolder().filePath(Screenshots(QStringLiteral("Phone Two@*")).front()));
  EXPECT_EQ(one.size(), QSize(720, 1280));
  EXPECT_EQ(two.size(), QSize(1280, 720));
  EXPECT_EQ(one.pixel(0, 320), podsim::podColour("p1"));

  // The previews were published all along.
  for (const Phone& phone : {kOne, kTwo}) {
    const auto levels = ArgsOf(SettledCalls(podsim, phone), 8);
    ASSERT_EQ(levels.size(), 2u) << phone.id;
    EXPECT_EQ(levels[0], (nlohmann::json{
                             {"width", 720}, {"height", 1280}, {"bitrate", 2048000}, {"fps", 25}}));
    EXPECT_EQ(levels[1],
              (nlohmann::json{{"width", 288}, {"height", 512}, {"bitrate", 128000}, {"fps", 8}}));
  }
  EXPECT_EQ(app.textures().LatestFrame(SessionOf("dev-1")->texture_id()).size(), QSize(288, 512));
}

TEST(Screenshot, AFailedWriteKeepsTheRequestAndTheFullSizeStreamForTheNextFrame) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1"})}}));
  // A file where the folder should be: no screenshot can be written.
  const QString folder = ScreenshotFolder().path();
  struct Restore {
    QString path;
    ~Restore() {
      if (QFileInfo(path).isFile()) QFile::remove(path);
      QDir().mkpath(path);
    }
  } restore{folder};
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  app.Success("BatchScreenshot", Map({{"ids", Texts({"dev-1"})}}));
  brix_item* session = SessionOf("dev-1");
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->screenshot_pending());
  const nlohmann::json full{{"width", 720}, {"height", 1280}, {"bitrate", 2048000}, {"fps", 25}};
  const nlohmann::json preview{{"width", 288}, {"height", 512}, {"bitrate", 128000}, {"fps", 8}};
  ASSERT_TRUE(WaitForCalls(podsim, "p1", 8, 1));
  // Full-size frames arrive, and every write fails.
  ASSERT_TRUE(WaitForMoreFrames(*session, 10));

  EXPECT_TRUE(session->screenshot_pending()) << "a failed write cleared the request";
  EXPECT_EQ(ArgsOf(SettledCalls(podsim, kOne), 8), std::vector<nlohmann::json>{full})
      << "the stream left the screenshot level without a screenshot";

  // With the folder back, the next full-size frame is written and the preview level returns.
  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(WaitForCalls(podsim, "p1", 8, 2, 8000ms));
  EXPECT_FALSE(session->screenshot_pending());
  EXPECT_EQ(ArgsOf(SettledCalls(podsim, kOne), 8), (std::vector<nlohmann::json>{full, preview}));
  EXPECT_EQ(Screenshots().size(), 1);
  EmptyScreenshotFolder();
}

TEST(Screenshot, ABatchOverAnEmptySyncGroupOnlyShowsTheFolder) {
  EmptyScreenshotFolder();
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  const std::size_t opened = OpenedFolders().size();
  app.Success("BatchScreenshot", Map({{"ids", Texts({"dev-1"})}}));
  EXPECT_EQ(OpenedFolders().size(), opened + 1);
  UiThreadRoundTrip();  // what the batch queued has run
  EXPECT_TRUE(Screenshots().isEmpty());
  EXPECT_TRUE(ArgsOf(SettledCalls(podsim, kOne), 8).empty());
}

TEST(Screenshot, TheControlWindowsButtonCapturesAndReturnsToTheWindowsQuality) {
  EmptyScreenshotFolder();
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  app.Success("StartControl", PodRecordOf(podsim, kOne));
  CDialogLumoForm* window = WindowOf("dev-1");
  ASSERT_NE(window, nullptr);
  const std::size_t opened = OpenedFolders().size();

  QTest::mouseClick(window->button(CDialogLumoForm::kScreenshotButton), Qt::LeftButton);
  EXPECT_FALSE(window->screenshot_pending()) << "marked before the stream could switch";
  // The window's "流畅" at the take-over, "超清" for the capture, then "流畅" again.
  const nlohmann::json fluent{{"width", 432}, {"height", 768}, {"bitrate", 720000}, {"fps", 15}};
  ASSERT_TRUE(WaitUntil([&] {
    const auto levels = CallsOf(podsim, "p1", 8);
    return levels.size() >= 3 && levels.back() == fluent;
  }));
  EXPECT_FALSE(window->screenshot_pending());
  EXPECT_EQ(OpenedFolders().size(), opened + 1);
  const auto levels = CallsOf(podsim, "p1", 8);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1]["width"], 720);
  ASSERT_EQ(Screenshots().size(), 1);
  EXPECT_EQ(QImage(ScreenshotFolder().filePath(Screenshots().front())).size(), QSize(720, 1280));
}

}  // namespace
}  // namespace sessions_test
