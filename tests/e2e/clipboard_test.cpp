// Road: text copied on a phone (the pod simulator's ctl puts it on the phone's clipboard) lands
// on the desktop's clipboard while the phone is previewed.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "e2e_ui.h"
#include "e2e_world.h"

namespace e2e {
namespace {

const QString kPhone = QStringLiteral("直播02");

class ClipboardRoad : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

TEST_F(ClipboardRoad, TextCopiedOnThePhoneReachesTheDesktopClipboard) {
  World& world = World::get();
  ASSERT_TRUE(ui::logInAndPlaceGroup(kDemoAccount, "直播"));
  ASSERT_TRUE(world.waitForStreaming({kPhone}));
  const std::optional<std::string> pod = world.podOf(kPhone);
  ASSERT_TRUE(pod);

  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("on the desktop before"));
  const QString copied = QStringLiteral("手机上复制的 text 42");
  // 0: at least one client of the pod received it.
  ASSERT_EQ(world.ctl({"clipboard", *pod, copied.toStdString()}), 0);
  EXPECT_TRUE(ui::waitFor([&] { return clipboard->text() == copied; }))
      << "the desktop clipboard holds \"" << clipboard->text().toStdString() << "\"";
}

}  // namespace
}  // namespace e2e
