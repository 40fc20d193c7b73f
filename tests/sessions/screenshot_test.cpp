// Screenshots: the PNG writer decoded back, the file names, and screenshots of previewed and
// controlled phones taken from their own full-size streams.
#include <gtest/gtest.h>
#include <png.h>

#include <QAbstractButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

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

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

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

TEST(ScreenshotName, ALongNameIsCutOnACharacterSoTheNameAndItsPartFileFit) {
  const std::string rest = "@2024-01-02-03-04-05-C-001.png";  // 30 bytes: 220 left for the name
  struct Case {
    const char* what;
    std::string name;
    std::string kept;  // the start of the name the file name keeps
  };
  const Case cases[] = {
      {"one hundred three-byte characters", Repeat("云", 100), Repeat("云", 73)},
      {"a cut that would split a character", "ab" + Repeat("云", 100), "ab" + Repeat("云", 72)},
      {"four-byte characters filling the room exactly", Repeat("😀", 80), Repeat("😀", 55)},
      {"plain letters", std::string(300, 'a'), std::string(220, 'a')},
      {"a name that would leave the folder", Repeat("../", 100), Repeat(".._", 73) + "."},
      {"a name that just fits", Repeat("云", 73) + "a", Repeat("云", 73) + "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = ScreenshotFileName(c.name, "C-001", "2024-01-02-03-04-05");
    EXPECT_EQ(file, c.kept + rest);
    EXPECT_LE(file.size() + std::strlen(kPartSuffix), kMaxFileNameBytes);
    EXPECT_EQ(QString::fromUtf8(file).toUtf8().toStdString(), file) << "not whole characters";
  }
  // A code too long for any name is kept whole: the file system refuses the name, and the
  // screenshot's failure is told.
  EXPECT_EQ(ScreenshotFileName("Phone", std::string(300, '7'), "2024-01-02-03-04-05"),
            "@2024-01-02-03-04-05-" + std::string(300, '7') + ".png");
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

// A batch screenshot of the phone that cannot be written, for a reason that stays until the
// user acts: a file in the folder's place, or the phone's code too long for a file name.
void BatchThatCannotBeWritten(const Phone& phone, bool fileInPlaceOfTheFolder) {
  const nlohmann::json full{{"width", 720}, {"height", 1280}, {"bitrate", 2048000}, {"fps", 25}};
  const nlohmann::json preview{{"width", 288}, {"height", 512}, {"bitrate", 128000}, {"fps", 8}};
  EmptyScreenshotFolder();
  LoggedErrors errors({phone.id, phone.name});
  ScreenshotNoticeShows shows;
  PodsimProcess podsim(PodsOf({phone}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {phone}));
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({phone.id.c_str()})}}));
  const QString folder = ScreenshotFolder().path();
  const auto restore = qScopeGuard([folder] {
    if (QFileInfo(folder).isFile()) QFile::remove(folder);
    QDir().mkpath(folder);
    if (QMessageBox* notice = ShownScreenshotNotice()) notice->accept();
  });
  if (fileInPlaceOfTheFolder) {
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }

  app.Success("BatchScreenshot", Map({{"ids", Texts({phone.id.c_str()})}}));
  brix_item* session = SessionOf(phone.id);
  ASSERT_NE(session, nullptr);
  // The first full-size frame cannot be written: the request ends and the stream returns to
  // the preview level; the frames after it try nothing more.
  ASSERT_TRUE(WaitForCalls(podsim, phone.pod, 8, 2)) << "the request did not end";
  ASSERT_TRUE(WaitForMoreFrames(*session, 10));
  EXPECT_FALSE(session->screenshot_pending());
  EXPECT_EQ(ArgsOf(SettledCalls(podsim, phone), 8), (std::vector<nlohmann::json>{full, preview}));
  EXPECT_TRUE(ScreenshotFolder().entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(errors.count(), 1);

  // The user is told once, under the cause.
  ASSERT_TRUE(WaitUntil([] { return ShownScreenshotNotice() != nullptr; }));
  QMessageBox* notice = ShownScreenshotNotice();
  EXPECT_EQ(notice->text(),
            QStringLiteral("以下云手机的截图未能保存到截图文件夹，请检查该文件夹后重新截图：\n") +
                QString::fromStdString(phone.name));
  EXPECT_EQ(shows.count(), 1);
  QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_EQ(ShownScreenshotNotice(), nullptr);
  if (!fileInPlaceOfTheFolder) return;

  // With the folder back, the next batch writes the picture.
  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(QDir().mkpath(folder));
  app.Success("BatchScreenshot", Map({{"ids", Texts({phone.id.c_str()})}}));
  ASSERT_TRUE(WaitForCalls(podsim, phone.pod, 8, 4));
  EXPECT_EQ(Screenshots().size(), 1);
  EXPECT_EQ(shows.count(), 1);
  EXPECT_EQ(errors.count(), 1);
}

TEST(Screenshot, AWriteThatCouldOnlyFailAgainEndsTheRequestWithOneNotice) {
  const struct {
    const char* what;
    Phone phone;
    bool fileInPlaceOfTheFolder;
  } cases[] = {
      {"a file where the folder should be", kOne, true},
      {"a code too long for a file name",
       {"dev-1", "p1", "secret-1", "Phone One", std::string(300, '7')},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BatchThatCannotBeWritten(c.phone, c.fileInPlaceOfTheFolder);
  }
  EmptyScreenshotFolder();
}

// Takes a screenshot and waits until the phone's stream is back at its level after it.
using ScreenshotRoute = bool (*)(AppSide& app, const PodsimProcess& podsim, const Phone& phone);

void CaptureOfALongName(ScreenshotRoute take) {
  // One hundred three-byte characters: the name alone is longer than a file name may be.
  const Phone phone{"dev-3", "p3", "secret-3", Repeat("云", 100), "C-003"};
  EmptyScreenshotFolder();
  PodsimProcess podsim(PodsOf({phone}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {phone}));
  ASSERT_TRUE(take(app, podsim, phone)) << "the stream stayed at the screenshot level";
  const QStringList written = Screenshots();
  ASSERT_EQ(written.size(), 1);
  // The name is cut on a character, the time and the code are whole.
  const QString file = written.front();
  EXPECT_TRUE(file.startsWith(QString::fromStdString(Repeat("云", 73) + "@")))
      << file.toStdString();
  EXPECT_TRUE(file.endsWith(QStringLiteral("-C-003.png"))) << file.toStdString();
  EXPECT_LE(static_cast<std::size_t>(file.toUtf8().size()) + std::strlen(kPartSuffix),
            kMaxFileNameBytes);
  EXPECT_EQ(QImage(ScreenshotFolder().filePath(file)).size(), QSize(720, 1280));
}

// The two routes: a batch of the sync group, and the control window's button (the window opened
// by "StartControl" with the phone's record).
bool TakeByBatch(AppSide& app, const PodsimProcess& podsim, const Phone& phone) {
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({phone.id.c_str()})}}));
  app.Success("BatchScreenshot", Map({{"ids", Texts({phone.id.c_str()})}}));
  return WaitForCalls(podsim, phone.pod, 8, 2);
}

bool TakeByButton(AppSide& app, const PodsimProcess& podsim, const Phone& phone) {
  app.Success("StartControl", PodRecordOf(podsim, phone));
  CDialogLumoForm* window = WindowOf(phone.id);
  if (window == nullptr) return false;
  QTest::mouseClick(window->button(CDialogLumoForm::kScreenshotButton), Qt::LeftButton);
  // The window's "流畅" at the take-over, "超清" for the capture, then "流畅" again.
  const nlohmann::json fluent{{"width", 432}, {"height", 768}, {"bitrate", 720000}, {"fps", 15}};
  return WaitUntil([&] {
    const auto levels = CallsOf(podsim, phone.pod, 8);
    return levels.size() >= 3 && levels.back() == fluent;
  });
}

TEST(Screenshot, APhoneNamedLongerThanAFileNameMayBeIsCapturedByEitherRoute) {
  const struct {
    const char* what;
    ScreenshotRoute take;
  } routes[] = {{"a batch of the sync group", TakeByBatch},
                {"the control window's button", TakeByButton}};
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    CaptureOfALongName(route.take);
  }
  EmptyScreenshotFolder();
}

TEST(Screenshot, ARenamedPhoneIsCapturedUnderTheNameOfItsLatestRecord) {
  const struct {
    const char* what;
    ScreenshotRoute take;  // sends the renamed phone's record, then takes the screenshot
  } routes[] = {
      {"\"StartPreview\" for the previewed phone, then a batch",
       [](AppSide& app, const PodsimProcess& podsim, const Phone& phone) {
         app.Success("StartPreview", EncodableList{PodRecordOf(podsim, phone)});
         return TakeByBatch(app, podsim, phone);
       }},
      {"\"StartControl\", then the control window's button", TakeByButton},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    EmptyScreenshotFolder();
    PodsimProcess podsim(PodsOf({kOne}));
    AppSide app;
    ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
    Phone renamed = kOne;
    renamed.name = "Renamed One";
    ASSERT_TRUE(route.take(app, podsim, renamed)) << "the stream stayed at the screenshot level";
    // Without a reconnect: the phone's one connection goes on.
    EXPECT_EQ(CallsOf(podsim, "p1", 0).size(), 1u);
    const QStringList written = Screenshots();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.front().startsWith(QStringLiteral("Renamed One@")))
        << written.front().toStdString();
    EXPECT_TRUE(written.front().endsWith(QStringLiteral("-C-001.png")))
        << written.front().toStdString();
  }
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
