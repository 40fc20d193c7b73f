// The sessions fault tests run in one application folder, as the sessions tests do: on the
// offscreen platform, the main thread registered as framework thread 0, the desktop's file
// manager replaced by a recorder. The folder is a small tmpfs when mounting is allowed, so the
// disk can be filled; otherwise a plain temporary folder, and the disk-full test is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

#include "offscreen_app.h"
#include "scoped_env.h"
#include "sessions_fixture.h"
#include "small_disk.h"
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

namespace fault_test {
// The tmpfs the application folder is on, or null.
SmallDisk* g_app_disk = nullptr;
}  // namespace fault_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  test_support::offscreenApplication();
  ui_framework::ThreadManager::RegisterThread(ui_framework::kThreadUI);

  auto disk = std::make_unique<fault_test::SmallDisk>(64u << 20);
  QTemporaryDir plain;
  const QString folder = disk->mounted() ? disk->path() : plain.path();
  if (disk->mounted()) fault_test::g_app_disk = disk.get();
  test_support::ScopedEnv app_dir("VEYRA_APP_DIR", QFile::encodeName(folder));
  // The client library's logs go to "./logs".
  if (::chdir(QFile::encodeName(folder).constData()) != 0) return 2;
  SetFolderOpener([](const std::string& path) {
    std::lock_guard lock(sessions_test::g_opened_mutex);
    sessions_test::g_opened.push_back(path);
    return true;
  });

  const int result = RUN_ALL_TESTS();
  ui_framework::ThreadManager::UnregisterThread();
  if (::chdir("/") != 0) return 2;
  fault_test::g_app_disk = nullptr;
  disk.reset();
  return result;
}
