// The sessions tests run in one application folder (the button skins lie beside the test
// program, where the runner finds what ships with it), on the offscreen platform, with the main
// thread registered as framework thread 0 and the desktop's file manager replaced by a recorder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>

#include "offscreen_app.h"
#include "scoped_env.h"
#include "sessions_fixture.h"
#include "ui_framework/thread_manager.h"
#include "utils/open_folder.h"

namespace sessions_test {

namespace {
std::mutex g_opened_mutex;
std::vector<std::string> g_opened;
}  // namespace

std::vector<std::string> OpenedFolders() {
  std::lock_guard lock(g_opened_mutex);
  return g_opened;
}

}  // namespace sessions_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  test_support::offscreenApplication();
  ui_framework::ThreadManager::RegisterThread(ui_framework::kThreadUI);

  QTemporaryDir folder;
  test_support::ScopedEnv app_dir("VEYRA_APP_DIR", QFile::encodeName(folder.path()));
  // The client library's logs go to "./logs".
  if (::chdir(QFile::encodeName(folder.path()).constData()) != 0) return 2;
  SetFolderOpener([](const std::string& path) {
    std::lock_guard lock(sessions_test::g_opened_mutex);
    sessions_test::g_opened.push_back(path);
    return true;
  });

  const int result = RUN_ALL_TESTS();
  ui_framework::ThreadManager::UnregisterThread();
  ::chdir("/");
  return result;
}
