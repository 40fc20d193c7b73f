// Qt's own dialogs speak the program's language: the application object that lumo_mobile starts
// with translates Qt's texts (the file picker of "添加文件" and of the picture injection, message
// boxes) into Chinese, from the system's Qt translations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "app/platform_init.h"

namespace {

// The application object as lumo_mobile's entry point makes it, once a process.
void StartAsTheProgramDoes() {
  static int argc = 1;
  static char name[] = "lumo_mobile";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends, as lumo_mobile's does.
  static QApplication* application = InitializePlatform(argc, argv, "初始化错误", 1).release();
  Q_UNUSED(application);
}

bool HasChinese(const QString& text) {
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  return han.match(text).hasMatch();
}

TEST(QtTranslations, TheFilePickerSpeaksChinese) {
  StartAsTheProgramDoes();
  QFileDialog dialog;
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.show();
  auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr) << "not Qt's own file dialog";
  struct Shown {
    const char* what;
    QString text;
    const char* english;
  };
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  ASSERT_TRUE(open != nullptr && cancel != nullptr);
  auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  auto* fileType = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
  ASSERT_TRUE(fileName != nullptr && fileType != nullptr);
  for (const Shown& shown : {Shown{"open button", open->text(), "&Open"},
                             Shown{"cancel button", cancel->text(), "Cancel"},
                             Shown{"file name label", fileName->text(), "File &name:"},
                             Shown{"file type label", fileType->text(), "Files of type:"},
                             Shown{"window title", dialog.windowTitle(), "Open"}}) {
    EXPECT_TRUE(HasChinese(shown.text))
        << shown.what << " reads \"" << shown.text.toStdString() << "\"";
    EXPECT_NE(shown.text.toStdString(), shown.english) << shown.what;
  }
  EXPECT_EQ(cancel->text().toStdString(), "取消");
}

TEST(QtTranslations, MessageBoxButtonsSpeakChinese) {
  StartAsTheProgramDoes();
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("系统提示"), QStringLiteral("初始化错误"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  box.show();
  for (const auto role : {QMessageBox::Ok, QMessageBox::Cancel}) {
    QAbstractButton* button = box.button(role);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(HasChinese(button->text())) << button->text().toStdString();
  }
}

}  // namespace
