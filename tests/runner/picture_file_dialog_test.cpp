// The runner's picture chooser for the client library: a file dialog over the control window in
// front, always shown on the GUI thread, and its answer as the library reads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "control/picture_file_dialog.h"
#include "offscreen_app.h"

namespace {

const LumoPictureFilter kFilters[] = {
    {"图片文件 (*.BMP;*.JPG;*.PNG;*.GIF)", "*.BMP;*.JPG;*.JPEG;*.PNG;*.GIF"},
    {"所有文件 (*.*)", "*.*"}};

LumoPictureFileRequest pictureRequest(const char* title) { return {title, kFilters, 2, 0}; }

// The file dialog on screen now, if any.
QFileDialog* shownDialog() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (dialog != nullptr && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

class PictureFileDialog : public testing::Test {
 protected:
  void SetUp() override {
    test_support::offscreenApplication();
    ASSERT_TRUE(folder.isValid());
    picture = folder.filePath(QStringLiteral("相册 1.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not decoded here");
  }

  QTemporaryDir folder;
  QString picture;
};

TEST_F(PictureFileDialog, AnotherThreadWaitsForTheDialogThatTheGuiThreadShowsOverTheControlWindow) {
  QWidget controlWindow;
  controlWindow.show();
  QApplication::setActiveWindow(&controlWindow);
  std::atomic<int> result{-2};
  std::string path(4096, '\0');
  int errorCode = 0;
  std::thread caller([&] {
    const LumoPictureFileRequest request = pictureRequest("请选择图片");
    result = lumo_choose_picture_file(&request, path.data(), path.size(), &errorCode);
  });
  // Whatever happens below, the caller is let go before it is joined.
  const auto release = qScopeGuard([&] {
    QTest::qWaitFor(
        [&] {
          if (QFileDialog* open = shownDialog()) open->reject();
          return result.load() != -2;
        },
        20000);
    caller.join();
  });

  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = shownDialog()) != nullptr; }, 20000));
  EXPECT_EQ(dialog->thread(), QApplication::instance()->thread());
  EXPECT_EQ(dialog->parentWidget(), &controlWindow);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请选择图片"));
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog->nameFilters(),
            QStringList({QStringLiteral("图片文件 (*.BMP *.bmp *.JPG *.jpg *.JPEG *.jpeg *.PNG "
                                        "*.png *.GIF *.gif)"),
                         QStringLiteral("所有文件 (*.*)")}));
  EXPECT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().first());
  EXPECT_EQ(result.load(), -2);  // the caller still waits for the dialog

  dialog->selectFile(picture);
  dialog->accept();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -2; }, 20000));
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(QString::fromUtf8(path.c_str()), picture);
}

TEST_F(PictureFileDialog, OnTheGuiThreadTheDialogRunsInANestedLoopAndAnswersCancelAndTooLong) {
  struct Case {
    const char* name;
    std::function<void(QFileDialog*)> answer;
    std::size_t capacity;
    int result;
    int errorCode;
  };
  const QString chosen = picture;
  const Case cases[] = {
      {"cancelled", [](QFileDialog* dialog) { dialog->reject(); }, 4096, 0, 0},
      {"path too long for the buffer",
       [chosen](QFileDialog* dialog) {
         dialog->selectFile(chosen);
         dialog->accept();
       },
       8, -1, picture_file_dialog::kBufferTooSmallError},
  };
  for (const Case& c : cases) {
    bool answered = false;
    // Runs inside the dialog's own event loop, on this (the GUI) thread.
    std::function<void()> answerWhenShown;
    answerWhenShown = [&] {
      if (QFileDialog* dialog = shownDialog()) {
        answered = true;
        c.answer(dialog);
      } else {
        QTimer::singleShot(10, answerWhenShown);
      }
    };
    QTimer::singleShot(0, answerWhenShown);
    std::string path(c.capacity, '\0');
    int errorCode = 0;
    const LumoPictureFileRequest request = pictureRequest("");
    EXPECT_EQ(lumo_choose_picture_file(&request, path.data(), path.size(), &errorCode), c.result)
        << c.name;
    EXPECT_TRUE(answered) << c.name;
    EXPECT_EQ(errorCode, c.errorCode) << c.name;
  }
}

TEST_F(PictureFileDialog, TheChooserIsExportedForTheClientLibraryToFind) {
  void* found = dlsym(RTLD_DEFAULT, "lumo_choose_picture_file");
  EXPECT_EQ(found, reinterpret_cast<void*>(&lumo_choose_picture_file));
}

}  // namespace
