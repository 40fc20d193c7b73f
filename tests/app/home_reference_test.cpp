// The home frame's look at the window's size of 1600×900, rendered offscreen and compared with
// the committed reference picture. Run with VEYRA_UPDATE_REFERENCE=1 to write a new reference.
#include <QFontInfo>
#include <QTest>

#include "commons/widgets/varno_style.h"
#include "kit_test_support.h"
#include "session_fakes.h"
#include "settings_fixture.h"
#include "shell/my_app.h"
#include "shell_fakes.h"

namespace {

class HomeReference : public kit_test::KitTest {};

TEST_F(HomeReference, HomeFrameLooksLikeTheReference) {
  ASSERT_TRUE(QFontInfo(varnoFont(14)).family().contains("Noto Sans CJK"))
      << "the Noto Sans CJK SC font (Debian fonts-noto-cjk) is needed";
  fixtures::SettingsFolder folder;
  folder.openWith({});
  QStringList calls, dialogs, windowCalls;
  fakes::DialogLog dialogLog(dialogs);
  auto app = std::make_unique<MyApp>(
      std::make_unique<shell_test::RecordingWindow>(windowCalls),
      std::make_unique<shell_test::FakeTray>(std::make_shared<shell_test::FakeTray::Seen>()),
      [&calls](ProviderContainer& c) { shell_test::installRecordingNeighbours(c, calls); });
  app->resize(1600, 900);
  app->show();
  ASSERT_TRUE(QTest::qWaitFor([&dialogs] { return !dialogs.isEmpty(); }, 30000));
  settle();

  const QImage picture = kit_test::renderOnWhite(app.get());
  // The window buttons and the page area's rounded corner carry no text: exact there.
  kit_test::expectMatchesReference(picture, QStringLiteral("home_frame.png"),
                                   {QRect(1600 - 3 * 46, 0, 3 * 46, 32), QRect(60, 50, 24, 24)});
  app.reset();
}

}  // namespace
