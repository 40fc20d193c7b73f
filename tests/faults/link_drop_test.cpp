// A phone's link drops (the simulator cuts its connections) while its preview and its control
// window are open: the phone is reported lost (status -4, no texture id) and nothing else is,
// the window stays open and the runner keeps answering; the application's road back (a
// refreshed connection: "EndPreview" with reconnect, then "StartPreview") brings the phone back
// to streaming with a new texture, and its control window opens on live frames again.
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "control/dialog_lumo_form.h"
#include "engine/textures/texture_registrar.h"
#include "figures.h"
#include "link_drop.h"
#include "sessions/brix_item.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

const Phone kOne{"dev-1", "p1", "secret-1", "Phone One", "C-001"};
const Phone kTwo{"dev-2", "p2", "secret-2", "Phone Two", "C-002"};

TEST(LinkDrop, PreviewAndControlWindowReportTheLossAndResumeWhenThePodIsBack) {
  fault_test::Figures figures{"pod link dropped under a preview and a control window", 0, 0, 0,
                              "sessions"};
  PodsimProcess podsim(PodsOf({kOne, kTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne, kTwo}));
  app.Success("StartControl", PodRecordOf(podsim, kOne));
  CDialogLumoForm* window = WindowOf(kOne.id);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(app.WaitForEvent(ControllerVisible(kOne.id, true)));
  ASSERT_TRUE(WaitUntil([&] { return window->stored_frame().size() == QSize(432, 768); }));
  const std::int64_t oldTexture = SessionOf(kOne.id)->texture_id();
  app.ClearEvents();

  ASSERT_EQ(podsim.ctl({"drop", "p1"}), 0);
  ++figures.injected;
  const auto lost = app.WaitForEvent(ConnectionChanged(kOne.id, -4));
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->arguments, Map({{"code", std::int32_t{200}},
                                  {"deviceId", "dev-1"},
                                  {"name", "Phone One"},
                                  {"status", std::int32_t{-4}}}));
  // Nothing froze: the runner answers, the window is still there, the other phone streams on.
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({})}}));
  EXPECT_EQ(WindowOf(kOne.id), window) << "the drop alone closes no window";
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(DevicesWithStatus(app, -4), std::set<std::string>{"dev-1"});
  EXPECT_EQ(DevicesWithStatus(app, 2), std::set<std::string>{});
  ASSERT_EQ(podsim.ctl({"rotate", "p2", "1"}), 0);
  const std::int64_t other = SessionOf(kTwo.id)->texture_id();
  EXPECT_TRUE(
      WaitUntil([&] { return app.textures().LatestFrame(other).size() == QSize(512, 288); }));

  // The pod is back: the refreshed connection streams again, with a texture of its own.
  Reconnect(app, podsim, {kOne});
  EXPECT_TRUE(app.WaitForEvent(ControllerVisible(kOne.id, false)));
  const auto back = app.WaitForEvent(ConnectionChanged(kOne.id, 2));
  ASSERT_TRUE(back) << "the stream did not come back";
  brix_item* session = SessionOf(kOne.id);
  ASSERT_NE(session, nullptr);
  EXPECT_NE(session->texture_id(), oldTexture);
  EXPECT_EQ(back->arguments, Map({{"code", std::int32_t{200}},
                                  {"deviceId", "dev-1"},
                                  {"name", "Phone One"},
                                  {"status", std::int32_t{2}},
                                  {"textureId", session->texture_id()}}));
  EXPECT_TRUE(WaitUntil([&] { return session->HasPreviewFrame(); }));

  // And its control window shows live frames again.
  app.Success("StartControl", PodRecordOf(podsim, kOne));
  CDialogLumoForm* reopened = WindowOf(kOne.id);
  ASSERT_NE(reopened, nullptr);
  const bool live = WaitUntil([&] { return reopened->stored_frame().size() == QSize(432, 768); });
  EXPECT_TRUE(live);
  if (live && session->HasPreviewFrame()) ++figures.survived;
  figures.lost = figures.injected - figures.survived;
  figures.report();
}

}  // namespace
}  // namespace sessions_test
