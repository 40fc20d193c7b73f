// Proves that the shared test fixtures do what the other tests rely on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <sstream>

#include "commons/executable_folder.h"
#include "corpus_replay.h"
#include "offscreen_app.h"
#include "temp_app_dir.h"

namespace {

TEST(OffscreenApp, WidgetsRenderWithoutADisplay) {
  test_support::offscreenApplication();
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  QWidget widget;
  widget.resize(120, 80);
  widget.setStyleSheet("background: #ff0000");
  widget.show();
  const QImage image = widget.grab().toImage();
  EXPECT_EQ(image.size(), QSize(120, 80));
  // The middle of the 120 × 80 widget, away from its edges.
  EXPECT_EQ(image.pixelColor(60, 40), QColor(255, 0, 0));
}

TEST(TempAppDir, PointsTheApplicationFolderAtAFreshFolderAndCleansUp) {
  // Declared outside the block, so the path is still known after the fixture is destroyed and its
  // removal can be checked.
  QString folder;
  {
    test_support::TempAppDir dir;
    folder = dir.path();
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(executableFolder(), folder + "/");
    // The folder was empty a moment ago, so write has to create the "Solvard" subfolder itself.
    const QString written = dir.write("Solvard/launcher.ini", "[system]\n");
    EXPECT_EQ(written, folder + "/Solvard/launcher.ini");
    EXPECT_TRUE(QFile::exists(written));
  }
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_FALSE(qEnvironmentVariableIsSet("VEYRA_APP_DIR"));
  // The same function gave the temporary folder above, so this also shows that it does not hold on
  // to its first answer once the variable is gone.
  EXPECT_NE(executableFolder(), folder + "/");
}

TEST(CorpusReplay, FeedsEveryFileOnceInSortedOrder) {
  test_support::TempAppDir dir;
  // Written out of order, so that order of creation cannot pass for sorted order. The differing
  // lengths show that each size goes with its own data.
  dir.write("corpus/b", "bb");
  dir.write("corpus/a", "a");
  dir.write("corpus/nested/c", "ccc");
  std::vector<std::string> seen;
  std::ostringstream log;
  const int count = fuzz::replayCorpus(
      {dir.file("corpus").toStdString()},
      [&](const std::uint8_t* data, std::size_t size) {
        seen.emplace_back(reinterpret_cast<const char*>(data), size);
      },
      log);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "bb", "ccc"}));
}

TEST(CorpusReplay, MissingAndEmptyCorporaAreReported) {
  test_support::TempAppDir dir;
  QDir().mkpath(dir.file("empty"));
  std::ostringstream log;
  int calls = 0;
  auto target = [&](const std::uint8_t*, std::size_t) { ++calls; };
  // A missing folder gives -1 and an empty one 0, so a caller can tell a wrong path from a corpus
  // with nothing in it. Neither calls the target.
  EXPECT_EQ(fuzz::replayCorpus({dir.file("missing").toStdString()}, target, log), -1);
  EXPECT_EQ(fuzz::replayCorpus({dir.file("empty").toStdString()}, target, log), 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
