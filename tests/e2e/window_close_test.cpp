// Road: the user ticks "记住密码" and "自动登录" in the login dialog and at once closes the main
// window through the window manager (Alt+F4, the taskbar, the desktop closing its windows as
// the session ends). The client ends with exit code 0, and its next start shows both ticked:
// a choice made just before such a close is not lost.
//
// The close ends the process, as it ends lumo_mobile, so each start of the client is a process
// of its own: this program started again with E2E_CLOSE_ROLE set to "tick" (tick both, then
// close) or "read" (write what the login dialog shows to close_road.txt, then close), in the
// application folder named by E2E_CLOSE_APP_DIR.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "e2e_ui.h"
#include "e2e_world.h"

namespace e2e {
namespace {

constexpr char kRole[] = "E2E_CLOSE_ROLE";
constexpr char kFolder[] = "E2E_CLOSE_APP_DIR";
constexpr int kCloseDidNotEnd = 3;
constexpr int kStepFailed = 4;

// The login form's check box for a setting, shown.
QWidget* settingBox(QWidget* form, const char* key) {
  return ui::waitForShown("QWidget", QString::fromLatin1(key), form);
}

// Whether a check box shows ticked, as painted: a ticked box is filled with the accent colour,
// an empty one with white (looked at away from the check mark).
bool ticked(QWidget* box) {
  const QImage picture = ui::picture(box);
  const QColor inside = picture.pixelColor(3, (box->height() - 18) / 2 + 3);
  return inside.alpha() > 0 && inside != QColor(Qt::white);
}

// The login form of a fresh start, on its password tab.
QWidget* loginForm() {
  World& world = World::get();
  if (!ui::waitFor([&] { return world.frame()->isVisible(); })) return nullptr;
  QWidget* form = ui::waitForShown("AccountLogin");
  if (form == nullptr) return nullptr;
  if (QWidget* tab = ui::shownNamed(QStringLiteral("密码登录"), form)) ui::click(tab);
  return form;
}

// The window manager's close (Alt+F4, the taskbar, the session's end) as the platform delivers
// it: a close event to the main window's native window. It ends the process.
void closeByWindowManager() {
  QCloseEvent close;
  QCoreApplication::sendEvent(World::get().frame()->windowHandle(), &close);
}

int tickThenClose() {
  QWidget* form = loginForm();
  QWidget* remember = form ? settingBox(form, "rememberMe") : nullptr;
  QWidget* automatic = form ? settingBox(form, "autoLogin") : nullptr;
  if (remember == nullptr || automatic == nullptr || ticked(remember) || ticked(automatic)) {
    return kStepFailed;
  }
  ui::click(remember);
  ui::click(automatic);
  closeByWindowManager();  // at once
  return kCloseDidNotEnd;
}

int readWhatTheDialogShows() {
  QWidget* form = loginForm();
  QWidget* remember = form ? settingBox(form, "rememberMe") : nullptr;
  QWidget* automatic = form ? settingBox(form, "autoLogin") : nullptr;
  if (remember == nullptr || automatic == nullptr) return kStepFailed;
  QFile out(QString::fromLocal8Bit(std::getenv(kFolder)) + "/close_road.txt");
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return kStepFailed;
  out.write(QByteArray("rememberMe=") + (ticked(remember) ? "ticked" : "empty") +
            " autoLogin=" + (ticked(automatic) ? "ticked" : "empty"));
  out.close();
  closeByWindowManager();  // as the user ends the client; it ends the process
  return kCloseDidNotEnd;
}

int runRole(const std::string& role) {
  World::setAppFolder(QString::fromLocal8Bit(std::getenv(kFolder)));
  if (role == "tick") return tickThenClose();
  if (role == "read") return readWhatTheDialogShows();
  return kStepFailed;
}

// One start of the client as a process of its own; its exit status.
int startClient(const char* role, const QString& folder) {
  ::setenv(kRole, role, 1);
  ::setenv(kFolder, QFile::encodeName(folder).constData(), 1);
  const int status =
      runProgram({QFile::encodeName(QFile::symLinkTarget("/proc/self/exe")).toStdString()});
  ::unsetenv(kRole);
  ::unsetenv(kFolder);
  return status;
}

TEST(WindowCloseRoad, ChoicesTickedJustBeforeAWindowManagerCloseAreShownAtTheNextStart) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  EXPECT_EQ(startClient("tick", folder.path()), 0)
      << "the close did not end the client with code 0 (" << kCloseDidNotEnd << ": it went on; "
      << kStepFailed << ": a step failed)";

  ASSERT_EQ(startClient("read", folder.path()), 0) << "the next start did not show the dialog";
  QFile shown(folder.filePath("close_road.txt"));
  ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
  EXPECT_EQ(shown.readAll().toStdString(), "rememberMe=ticked autoLogin=ticked");
}

}  // namespace
}  // namespace e2e

int main(int argc, char* argv[]) {
  if (const char* role = std::getenv("E2E_CLOSE_ROLE")) return e2e::runRole(role);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
