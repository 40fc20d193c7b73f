#pragma once

// The application as it ships (its root, container, home frame and dialogs), shown offscreen with
// a main window and a tray that record what they are asked.
#include <QTest>
#include <memory>

#include "screen/home_screen.h"
#include "shell/my_app.h"
#include "shell_fakes.h"

namespace shell_test {

// The root shown at a desktop window's size, its home frame built; null when it could not be
// shown.
inline std::unique_ptr<MyApp> showShippedApp(QStringList& windowCalls,
                                             std::shared_ptr<FakeTray::Seen> tray) {
  auto app = std::make_unique<MyApp>(std::make_unique<RecordingWindow>(windowCalls),
                                     std::make_unique<FakeTray>(std::move(tray)));
  app->resize(1400, 900);
  app->show();
  if (!QTest::qWaitForWindowExposed(app.get())) return nullptr;
  if (qobject_cast<HomeScreen*>(app->home()) == nullptr) return nullptr;
  return app;
}

}  // namespace shell_test
