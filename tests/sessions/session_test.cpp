// Cloud-phone sessions against a real pod simulator: previews published as engine textures,
// the connection state reported to the UI application, pausing and resuming, deletion, the
// phone's clipboard, and updates of a pod's data.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "control/dialog_lumo_form.h"
#include "control/image_button.h"
#include "engine/textures/texture_registrar.h"
#include "i_uni_brix_client.h"
#include "phone_screen.h"
#include "sessions/brix_item.h"
#include "sessions/pod_registry.h"
#include "sessions_fixture.h"

namespace sessions_test {
namespace {

const Phone kBaiduTwo{"dev-2", "p2", "secret-2", "Phone Two", "C-002", "baiduyun"};

QImage LatestFrame(const AppSide& app, std::int64_t texture_id) {
  QImage frame;
  WaitUntil([&] {
    frame = app.textures().LatestFrame(texture_id);
    return !frame.isNull();
  });
  return frame;
}

TEST(Session, PreviewFramesBecomeATextureAndTheFirstOneIsReportedOnce) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  app.Success("StartPreview", EncodableList{PodRecordOf(podsim, kOne)});
  const auto streaming = app.WaitForEvent(ConnectionChanged("dev-1", 2));
  ASSERT_TRUE(streaming);
  brix_item* session = SessionOf("dev-1");
  ASSERT_NE(session, nullptr);
  ASSERT_GT(session->texture_id(), 0);
  EXPECT_EQ(streaming->arguments, Map({{"code", std::int32_t{200}},
                                       {"deviceId", "dev-1"},
                                       {"name", "Phone One"},
                                       {"status", std::int32_t{2}},
                                       {"textureId", session->texture_id()}}));

  QImage frame = LatestFrame(app, session->texture_id());
  ASSERT_EQ(frame.size(), QSize(288, 512));
  // The phone's BGRA pixels are kept as they came, in the image format that paints as it is.
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  EXPECT_EQ(frame.pixel(0, 128), podsim::podColour("p1"));

  // A turned phone streams 512 × 288, published as such.
  ASSERT_EQ(podsim.ctl({"rotate", "p1", "1"}), 0);
  ASSERT_TRUE(WaitUntil(
      [&] { return app.textures().LatestFrame(session->texture_id()).size() == QSize(512, 288); }));
  EXPECT_EQ(app.EventsNamed("ConnectionChanged").size(), 1u);
}

TEST(Session, APreviewNobodyPaintsIsNeverCopiedAndATileShownLaterGetsTheNextFrame) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  app.ShowTiles(false);
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  brix_item* session = SessionOf("dev-1");
  const std::int64_t texture = session->texture_id();
  engine::TextureRegistrar& textures = app.textures();

  // Frames keep arriving, but none is copied for the engine.
  ASSERT_TRUE(WaitForMoreFrames(*session, 3));
  EXPECT_TRUE(session->HasPreviewFrame());
  EXPECT_TRUE(textures.LatestFrame(texture).isNull());
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  EXPECT_FALSE(session->CopyLastPreviewFrame(pixels, width, height));

  // A tile shown now gets the next frame, with the phone's colours.
  int told = 0;
  const std::uint64_t tile = textures.AddFrameListener(texture, [&] { ++told; });
  ASSERT_TRUE(WaitUntil([&] { return told > 0; }));
  const QImage frame = textures.LatestFrame(texture);
  ASSERT_EQ(frame.size(), QSize(288, 512));
  EXPECT_EQ(frame.pixel(0, 128), podsim::podColour("p1"));
  // The kept frame for a control window is the painted one, as the phone sent it (BGRA).
  ASSERT_TRUE(session->CopyLastPreviewFrame(pixels, width, height));
  ASSERT_EQ(pixels.size(), std::size_t{288} * 512 * 4);
  EXPECT_EQ(width, 288);
  EXPECT_EQ(height, 512);
  std::uint32_t kept = 0;
  std::memcpy(&kept, pixels.data() + (std::size_t{128} * 288) * 4, 4);
  EXPECT_EQ(kept, podsim::podColour("p1"));

  // Hidden again: the image stays as it was, and no view is told of new frames. A copy that
  // began before the tile went may still end; once a later frame went through, none is left.
  textures.RemoveFrameListener(tile);
  ASSERT_TRUE(WaitForMoreFrames(*session, 1));
  const qint64 last = textures.LatestFrame(texture).cacheKey();
  ASSERT_TRUE(WaitForMoreFrames(*session, 3));
  EXPECT_EQ(textures.LatestFrame(texture).cacheKey(), last);
}

TEST(Session, PausingAndResumingSwitchTheStreamAndReportTheFirstFrameAgain) {
  PodsimProcess podsim(PodsOf({kOne, kBaiduTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne, kBaiduTwo}));
  const std::int64_t texture = SessionOf("dev-1")->texture_id();
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"dev-1", "dev-2", "dev-1"})}}));

  app.Success("EndPreview", Map({{"ids", Texts({"dev-1", "dev-2"})}, {"reconnect", false}}));
  EXPECT_TRUE(app.registry()->sync_ids().empty());
  ASSERT_NE(SessionOf("dev-1"), nullptr) << "a pause keeps the session";
  app.ClearEvents();
  // A resume takes the record's new name and none of its other values: the phone is not
  // connected again.
  Phone renamed = kOne;
  renamed.name = "Renamed";
  app.Success("StartPreview",
              EncodableList{PodRecordOf(podsim, renamed), PodRecordOf(podsim, kBaiduTwo)});
  const auto again = app.WaitForEvent(ConnectionChanged("dev-1", 2));
  ASSERT_TRUE(again);
  EXPECT_EQ(std::get<EncodableMap>(again->arguments).at(EncodableValue("textureId")),
            EncodableValue(texture));
  EXPECT_EQ(std::get<EncodableMap>(again->arguments).at(EncodableValue("name")),
            EncodableValue("Renamed"));
  ASSERT_TRUE(app.WaitForEvent(ConnectionChanged("dev-2", 2)));

  // The vendor stack leaves and resumes control mode; "baiduyun" only switches streaming.
  ASSERT_TRUE(WaitForCalls(podsim, "p1", 10, 2));
  EXPECT_EQ(CallsOf(podsim, "p1", 9),
            (std::vector<nlohmann::json>{{{"on", false}}, {{"on", false}}}));
  EXPECT_EQ(CallsOf(podsim, "p1", 10),
            (std::vector<nlohmann::json>{{{"on", false}}, {{"on", true}}}));
  EXPECT_EQ(CallsOf(podsim, "p1", 0).size(), 1u) << "a resume connected again";
  ASSERT_TRUE(WaitForCalls(podsim, "p2", "screenCast", 2));
  EXPECT_EQ(CallsOf(podsim, "p2", "screenCast"),
            (std::vector<nlohmann::json>{{{"mode", 0}}, {{"mode", 1}}}));
}

TEST(Session, EndingWithReconnectDeletesSessionAndTextureAndReportsOpenWindowsHidden) {
  PodsimProcess podsim(PodsOf({kOne, kBaiduTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne, kBaiduTwo}));
  const std::int64_t texture = SessionOf("dev-1")->texture_id();
  ASSERT_FALSE(LatestFrame(app, texture).isNull());
  app.Success("StartControl", PodRecordOf(podsim, kOne));
  app.Success("UpdateSyncInfo", Map({{"ids", Texts({"ghost", "dev-2"})}}));
  app.ClearEvents();

  app.Success("EndPreview",
              Map({{"ids", Texts({"dev-1", "dev-2", "ghost"})}, {"reconnect", true}}));
  EXPECT_EQ(SessionOf("dev-1"), nullptr);
  EXPECT_EQ(SessionOf("dev-2"), nullptr);
  EXPECT_EQ(WindowOf("dev-1"), nullptr);
  EXPECT_TRUE(app.registry()->sync_ids().empty());
  ASSERT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", false)));
  // Two round trips over the channel: whatever the ending reports has arrived by then.
  for (int i = 0; i < 2; ++i) app.Success("GetScreenIsScale");
  EXPECT_EQ(app.EventsNamed("OnControllerVisible").size(), 1u) << "dev-2 had no window";
  EXPECT_TRUE(app.textures().LatestFrame(texture).isNull());
}

TEST(Session, ConnectionLossIsReportedAndOnlyARecoveryReportsStreamingAgain) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));

  ASSERT_EQ(podsim.ctl({"event", "p1", "2", "5"}), 0);
  const auto lost = app.WaitForEvent(ConnectionChanged("dev-1", -4));
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->arguments, Map({{"code", std::int32_t{200}},
                                  {"deviceId", "dev-1"},
                                  {"name", "Phone One"},
                                  {"status", std::int32_t{-4}}}));
  ASSERT_EQ(podsim.ctl({"event", "p1", "1", "999"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return app.EventsNamed("ConnectionChanged").size() == 3; }));
  // Frames keep coming, but nothing is reported: three more frames copied for the tiles, then
  // two round trips over the channel, after which whatever they caused has arrived.
  int frames = 0;
  const std::uint64_t tile =
      app.textures().AddFrameListener(SessionOf("dev-1")->texture_id(), [&frames] { ++frames; });
  ASSERT_TRUE(WaitUntil([&] { return frames >= 3; }));
  app.textures().RemoveFrameListener(tile);
  for (int i = 0; i < 2; ++i) app.Success("GetScreenIsScale");
  EXPECT_EQ(app.EventsNamed("ConnectionChanged").size(), 3u);

  app.ClearEvents();
  ASSERT_EQ(podsim.ctl({"event", "p1", "1", "1000"}), 0);
  EXPECT_TRUE(app.WaitForEvent(ConnectionChanged("dev-1", 2)));
}

TEST(Session, ThePhonesClipboardTextReachesTheDesktopClipboardUnchanged) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  ASSERT_EQ(podsim.ctl({"clipboard", "p1", "剪贴板 text ✓"}), 0);
  EXPECT_TRUE(WaitUntil(
      [] { return QGuiApplication::clipboard()->text() == QStringLiteral("剪贴板 text ✓"); }));
}

TEST(Session, ACloseRequestOfThePhoneClosesItsWindowBeforeTheLossIsReported) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  app.Success("StartControl", PodRecordOf(podsim, kOne));
  ASSERT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", true)));
  app.ClearEvents();

  ASSERT_EQ(podsim.ctl({"event", "p1", "5", "0"}), 0);
  ASSERT_TRUE(app.WaitForEvent(ConnectionChanged("dev-1", -4)));
  const std::vector<Event> events = app.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(ControllerVisible("dev-1", false)(events[0]));
  EXPECT_EQ(WindowOf("dev-1"), nullptr);
  EXPECT_NE(SessionOf("dev-1"), nullptr);
  EXPECT_TRUE(SessionOf("dev-1")->preview_mode());
}

TEST(Session, ACloseRequestQueuedBeforeTheSessionIsDiscardedReportsNothing) {
  struct Case {
    const char* name;
    std::function<void(PodRegistry&)> end;
    bool reported;  // the session lives on, so its loss is reported
  };
  const Case cases[] = {
      {"EndPreview with reconnect",
       [](PodRegistry& registry) { registry.EndPreviews({"dev-1"}, true); }, false},
      {"ClearPreviewers", [](PodRegistry& registry) { registry.Clear(); }, false},
      {"EndPreview without reconnect",
       [](PodRegistry& registry) { registry.EndPreviews({"dev-1"}, false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PodsimProcess podsim(PodsOf({kOne}));
    AppSide app;
    ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
    app.Success("StartControl", PodRecordOf(podsim, kOne));
    ASSERT_TRUE(app.WaitForEvent(ControllerVisible("dev-1", true)));

    // The phone asks to close its window, as the vendor library delivers it, and the previews
    // end before the main thread has taken the request up.
    const std::int32_t close_request[2] = {5, 0};
    SessionOf("dev-1")->onEvent(close_request);
    c.end(*app.registry());
    app.ClearEvents();
    // Two round trips over the channel: whatever the request reports has arrived by then.
    for (int i = 0; i < 2; ++i) app.Success("GetScreenIsScale");
    const std::vector<Event> events = app.events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), ConnectionChanged("dev-1", -4)),
              c.reported ? 1 : 0);
    app.Success("ClearPreviewers");
  }
}

// Frames keep arriving, and a handled frame needs the client (a screenshot returns the stream to
// the preview level), while the session is discarded and its client deleted. The client is
// deleted on the main thread, which waits there for the frame's thread to leave the session; a
// call from that thread could meet a client halfway through its destruction. So a frame's
// thread never calls the client: it hands the call to the main thread, where it is dropped once
// the session is discarded. Also run under ThreadSanitizer (scripts/tsan).
TEST(Session, DiscardedWhileFramesFlowNoFrameCallsTheDeletedClient) {
  const nlohmann::json preview{{"width", 288}, {"height", 512}, {"bitrate", 128000}, {"fps", 8}};
  for (const Phone& phone : {kOne, kBaiduTwo}) {
    SCOPED_TRACE(phone.supplier);
    const bool journaled = phone.supplier == "lumoyun";  // the vendor stack journals levels
    PodsimProcess podsim(PodsOf({phone}));
    AppSide app;
    ASSERT_TRUE(StartStreaming(app, podsim, {phone}));
    brix_item* session = SessionOf(phone.id);
    ASSERT_NE(session, nullptr);
    const QDir shots(QString::fromStdString(AppFolder() + "screenshot"));
    ASSERT_TRUE(QDir().mkpath(shots.path()));
    for (const QString& name : shots.entryList(QDir::Files)) QFile::remove(shots.filePath(name));
    // A screenshot file written to its end (a PNG ends with its IEND chunk and that chunk's
    // checksum), under its own name: a "<name>.part" is still being written, and is renamed away.
    const auto saved = [&] {
      for (const QString& name : shots.entryList(QDir::Files)) {
        if (name.endsWith(QStringLiteral(".part"))) continue;
        QFile file(shots.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        if (bytes.size() > 12 && bytes.mid(bytes.size() - 8, 4) == "IEND") return true;
      }
      return false;
    };
    const auto returned = [&] {
      const auto levels = CallsOf(podsim, phone.pod, 8);
      return std::find(levels.begin(), levels.end(), preview) != levels.end();
    };

    // Full-size frames, the next one to be saved. Everything below up to the discard runs
    // without the main thread's event loop: what a frame's thread hands over waits.
    session->client()->sendStreamLevel(720, 1280, 2048000, 25);
    session->RequestScreenshot();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!saved() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(saved()) << "no screenshot was written";
    if (journaled) {
      // The pod's calls up to a marker sent once the screenshot is saved: a frame's thread that
      // called the client itself on saving would have asked for the preview level before it.
      const auto levels = ArgsOf(SettledCalls(podsim, phone), 8);
      EXPECT_EQ(std::find(levels.begin(), levels.end(), preview), levels.end())
          << "the frame's thread called the client";
    }

    // Discarded while frames keep coming: the handed-over call finds no session to serve.
    app.registry()->EndPreviews({phone.id}, true);
    EXPECT_EQ(SessionOf(phone.id), nullptr);
    UiThreadRoundTrip();  // the call handed over before the discard has run
    if (journaled) {
      EXPECT_FALSE(returned()) << "a call reached the deleted client";
    }
    for (const QString& name : shots.entryList(QDir::Files)) QFile::remove(shots.filePath(name));
  }
}

TEST(Session, UpdatedPodDataRetitlesTheWindowAndNeverConnectsAnything) {
  PodsimProcess podsim(PodsOf({kOne, kBaiduTwo}));
  AppSide app;
  ASSERT_TRUE(StartStreaming(app, podsim, {kOne}));
  app.Success("StartControl", PodRecordOf(podsim, kOne));
  ASSERT_TRUE(WaitUntil([] { return !SessionOf("dev-1")->preview_mode(); }));

  // A new id gets no session: the record only renames a phone the runner runs.
  Phone fresh = kBaiduTwo;
  fresh.id = "dev-9";
  app.Success("UpdatePodInfo", PodRecordOf(podsim, fresh));
  EXPECT_EQ(SessionOf("dev-9"), nullptr);

  Phone renamed = kOne;
  renamed.name = "New Name";
  renamed.controllable = false;
  app.Success("UpdatePodInfo", PodRecordOf(podsim, renamed));
  EXPECT_EQ(WindowOf("dev-1")->windowTitle(), QStringLiteral("New Name"));
  EXPECT_FALSE(SessionOf("dev-1")->controllable());

  // Another pod in the record: the session goes on with the pod it runs on.
  Phone moved = renamed;
  moved.pod = "p2";
  moved.token = "secret-2";
  moved.name = "Moved Name";
  app.Success("UpdatePodInfo", PodRecordOf(podsim, moved));
  EXPECT_EQ(WindowOf("dev-1")->windowTitle(), QStringLiteral("Moved Name"));
  SettledCalls(podsim, kOne);
  EXPECT_TRUE(CallsOf(podsim, "p2", 0).empty()) << "the session connected to the record's pod";
  EXPECT_TRUE(CallsOf(podsim, "p2", "start").empty()) << "dev-9 connected";
  EXPECT_EQ(CallsOf(podsim, "p1", 0).size(), 1U);
}

// The record with the phone's connection data exchanged for other, valid data.
EncodableValue WithEndpoint(EncodableValue record, const std::string& url) {
  auto& map = std::get<EncodableMap>(record);
  map[EncodableValue("connectUrl")] = EncodableValue(url);
  return record;
}

// Screenshot files in the application's screenshot folder whose names match the pattern.
QStringList ShotsNamed(const QString& pattern) {
  return QDir(QString::fromStdString(AppFolder() + "screenshot"))
      .entryList({pattern}, QDir::Files, QDir::Name);
}

// A phone placed and taken out before it streamed, then placed again with connection data that
// changed meanwhile (another address of its endpoint): the runner resumes the session it kept,
// on the data that session was made with. Renamed while its control window is open, the phone
// is only renamed: it connects once in all, the window's stream keeps the quality chosen in
// it, and the title and the window's screenshot carry the new name.
TEST(Session, ARenameWithTheEntrysNewerConnectionDataNeitherReconnectsNorChangesTheQuality) {
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  app.Success("StartPreview", EncodableList{PodRecordOf(podsim, kOne)});
  app.Success("EndPreview", Map({{"ids", Texts({"dev-1"})}, {"reconnect", false}}));
  const EncodableValue placedAgain = WithEndpoint(PodRecordOf(podsim, kOne), "localhost");
  app.ClearEvents();
  app.Success("StartPreview", EncodableList{placedAgain});
  ASSERT_TRUE(app.WaitForEvent(ConnectionChanged("dev-1", 2)));
  brix_item* session = SessionOf("dev-1");
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return session->HasPreviewFrame(); }));

  app.Success("StartControl", PodRecordOf(podsim, kOne));
  CDialogLumoForm* window = WindowOf("dev-1");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !session->preview_mode(); }));
  // "超清" (level 1: 720 × 1280 on this stack).
  emit window->quality_box()->activated(1);
  ASSERT_TRUE(WaitUntil([&] { return window->stored_frame().size() == QSize(720, 1280); }));
  const std::size_t levelsBefore = ArgsOf(SettledCalls(podsim, kOne), 8).size();

  Phone renamed = kOne;
  renamed.name = "Renamed Phone";
  app.Success("UpdatePodInfo", WithEndpoint(PodRecordOf(podsim, renamed), "localhost"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Renamed Phone"));
  EXPECT_EQ(session->name(), "Renamed Phone");

  // Frames go on coming to the window at its quality.
  ASSERT_TRUE(WaitForMoreFrames(*session, 5));
  EXPECT_EQ(window->stored_frame().size(), QSize(720, 1280));
  EXPECT_EQ(window->quality_index(), 1);
  const std::vector<Json> calls = SettledCalls(podsim, kOne);
  EXPECT_EQ(ArgsOf(calls, 0).size(), 1U) << "the phone connected again";
  EXPECT_EQ(ArgsOf(calls, 8).size(), levelsBefore) << "the stream's level changed";

  // The window's screenshot is named after the new name.
  for (const QString& old : ShotsNamed(QStringLiteral("*Phone*@*"))) {
    QFile::remove(QString::fromStdString(AppFolder() + "screenshot/") + old);
  }
  QTest::mouseClick(window->button(CDialogLumoForm::kScreenshotButton), Qt::LeftButton);
  EXPECT_TRUE(
      WaitUntil([] { return !ShotsNamed(QStringLiteral("Renamed Phone@*.png")).isEmpty(); }));
  EXPECT_TRUE(ShotsNamed(QStringLiteral("Phone One@*")).isEmpty());
  EXPECT_EQ(ArgsOf(SettledCalls(podsim, kOne), 0).size(), 1U) << "the phone connected again";
}

// A renamed phone's window takes the new name also while it still waits for the phone's first
// frame (the session previews until then), and keeps it once the frames come.
TEST(Session, AnUpdatedNameRetitlesAWindowStillWaitingForItsFirstFrame) {
  Phone silent = kOne;
  silent.token = "wrong-token";  // the pod refuses it: no frame comes
  PodsimProcess podsim(PodsOf({kOne}));
  AppSide app;
  app.Success("StartPreview", EncodableList{PodRecordOf(podsim, silent)});
  app.Success("StartControl", PodRecordOf(podsim, silent));
  ASSERT_NE(WindowOf("dev-1"), nullptr);
  ASSERT_TRUE(SessionOf("dev-1")->preview_mode());
  EXPECT_EQ(WindowOf("dev-1")->windowTitle().toStdString(), kOne.name);

  Phone renamed = silent;
  renamed.name = "Renamed While Waiting";
  app.Success("UpdatePodInfo", PodRecordOf(podsim, renamed));
  EXPECT_EQ(SessionOf("dev-1")->name(), renamed.name);
  EXPECT_EQ(WindowOf("dev-1")->windowTitle().toStdString(), renamed.name);
  EXPECT_TRUE(SessionOf("dev-1")->preview_mode());
}

}  // namespace
}  // namespace sessions_test
