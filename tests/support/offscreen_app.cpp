/*
 * Hands back the existing QApplication or builds one; the platform variable must be set before
 * construction, because Qt reads it then.
 */
#include "offscreen_app.h"

namespace test_support {

QApplication& offscreenApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "veyra-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace test_support
