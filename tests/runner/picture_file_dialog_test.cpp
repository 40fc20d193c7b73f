// The runner's picture chooser for the client library: a file dialog over the control window in
// front, always shown on the GUI thread, and its answer as the library reads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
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

// Answers the next file dialog once it is on screen. The dialog runs its own event loop, so the
// answer comes from a timer that this loop (or the dialog's) runs.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::function<void(QFileDialog*)> answer) : _answer(std::move(answer)) {
    _timer.setInterval(10);
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      QFileDialog* dialog = shownDialog();
      if (dialog == nullptr) return;
      _timer.stop();
      answered = true;
      _answer(dialog);
    });
    _timer.start();
  }
  bool answered = false;

 private:
  std::function<void(QFileDialog*)> _answer;
  QTimer _timer;
};

// Chooses the file and presses "Open". The dialog's name field takes a selected file only while
// it has no focus (what a user types there is never replaced), and it has the focus once the
// dialog's window is active, which may come first or not.
void choose(QFileDialog* dialog, const QString& file) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  dialog->selectFile(file);
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own "Open" button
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
  struct Seen {
    QThread* thread = nullptr;
    QWidget* parent = nullptr;
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    QString selectedFilter;
    int resultMeanwhile = 0;
  } seen;
  const QString chosen = picture;
  DialogAnswerer answerer([&](QFileDialog* dialog) {
    seen = {dialog->thread(),   dialog->parentWidget(), dialog->windowTitle(),
            dialog->fileMode(), dialog->nameFilters(),  dialog->selectedNameFilter(),
            result.load()};
    choose(dialog, chosen);
  });
  std::thread caller([&] {
    const LumoPictureFileRequest request = pictureRequest("请选择图片");
    result = lumo_choose_picture_file(&request, path.data(), path.size(), &errorCode);
  });
  const bool ended = QTest::qWaitFor([&] { return result.load() != -2; }, 20000);
  if (!ended) {
    if (QFileDialog* open = shownDialog()) open->reject();
    (void)QTest::qWaitFor([&] { return result.load() != -2; }, 20000);
  }
  caller.join();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(answerer.answered);
  EXPECT_EQ(seen.thread, QApplication::instance()->thread());
  EXPECT_EQ(seen.parent, &controlWindow);
  EXPECT_EQ(seen.title, QStringLiteral("请选择图片"));
  EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
  EXPECT_EQ(seen.filters,
            QStringList({QStringLiteral("图片文件 (*.BMP *.bmp *.JPG *.jpg *.JPEG *.jpeg *.PNG "
                                        "*.png *.GIF *.gif)"),
                         QStringLiteral("所有文件 (*.*)")}));
  EXPECT_EQ(seen.selectedFilter, seen.filters.value(0));
  EXPECT_EQ(seen.resultMeanwhile, -2);  // the caller waited for the dialog
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(QString::fromUtf8(path.c_str()), picture);
}

TEST_F(PictureFileDialog, OnTheGuiThreadTheDialogRunsInANestedLoopAndAnswersCancelAndTooLong) {
  struct Case {
    const char* name;
    bool accept;
    std::size_t capacity;
    int result;
    int errorCode;
  };
  const Case cases[] = {
      {"cancelled", false, 4096, 0, 0},
      {"path too long for the buffer", true, 8, -1, picture_file_dialog::kBufferTooSmallError},
  };
  for (const Case& c : cases) {
    const QString chosen = picture;
    DialogAnswerer answerer([&c, chosen](QFileDialog* dialog) {
      if (!c.accept) {
        dialog->reject();
        return;
      }
      choose(dialog, chosen);
    });
    std::string path(c.capacity, '\0');
    int errorCode = 0;
    const LumoPictureFileRequest request = pictureRequest("");
    EXPECT_EQ(lumo_choose_picture_file(&request, path.data(), path.size(), &errorCode), c.result)
        << c.name;
    EXPECT_TRUE(answerer.answered) << c.name;
    EXPECT_EQ(errorCode, c.errorCode) << c.name;
  }
}

TEST_F(PictureFileDialog, TheChooserIsExportedForTheClientLibraryToFind) {
  void* found = dlsym(RTLD_DEFAULT, "lumo_choose_picture_file");
  EXPECT_EQ(found, reinterpret_cast<void*>(&lumo_choose_picture_file));
}

}  // namespace
