// A start of the client's settings for the unreadable-box test, in a process of its own so that
// the test can run it as another user: the settings' own start-up step in $VEYRA_APP_DIR, then
// (with two arguments) one change of a text setting, waited for as the client waits before it
// ends. Prints what the start read and whether the change took:
//   fault_settings_child [<key> <text>]
//   zoomLevel=<text> quitOnClose=<true|false> held=<0|1>
//   changed=<0|1>
#include <cstdio>

#include "box.h"
#include "commons/global.h"
#include "commons/log/brix_logs.h"
#include "offscreen_app.h"
#include "provider/flush_before_exit.h"
#include "run_task.h"
#include "settings/persistent_data.h"

int main(int argc, char* argv[]) {
  test_support::offscreenApplication();
  test_support::runTask(Global::initializeSettings());
  const SettingValue zoom = Global::getPersistentData(QStringLiteral("zoomLevel"));
  const SettingValue quit = Global::getPersistentData(QStringLiteral("quitOnClose"));
  const QString* zoomText = zoom.get<QString>();
  const bool* quitFlag = quit.get<bool>();
  std::printf("zoomLevel=%s quitOnClose=%s held=%d\n",
              zoomText ? zoomText->toUtf8().constData() : "<none>",
              quitFlag ? (*quitFlag ? "true" : "false") : "<none>",
              Global::persistentDataBox->savesHeld() ? 1 : 0);
  if (argc == 3) {
    const bool changed = Global::setPersistentData(QString::fromUtf8(argv[1]),
                                                   SettingValue(QString::fromUtf8(argv[2])));
    std::printf("changed=%d\n", changed ? 1 : 0);
  }
  flushBeforeExit();
  std::fflush(stdout);
  Global::persistentDataBox.reset();
  return 0;
}
