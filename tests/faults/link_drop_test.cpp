// A phone's link drops (the simulator cuts its connections) under the application as it ships
// (the road world: data/app.so, the runner, the demo service, the pod simulator), with its
// preview and with its control window open. The streaming player's stack reconnects by itself:
// the phone is never reported lost and streams on with no step of the user. The service's own
// stack reports the phone lost: its tile shows the failed state, an open control window stays
// open, and the user brings the phone back through the widgets: "刷新连接" in the tile's menu, or
// closing the control window and clicking the tile, or for several phones at once ticking them
// and "强制刷新". Each time the pod sees a new link and the tile (and a reopened control window)
// paints new frames again.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/dialog_lumo_form.h"
#include "control/picture_area.h"
#include "e2e_ui.h"
#include "e2e_world.h"
#include "engine/host/engine.h"
#include "engine/host/view_controller.h"
#include "engine/textures/texture_registrar.h"
#include "figures.h"
#include "road_steps.h"
#include "window/velt_window.h"

namespace e2e {
namespace {

const QString kGroup = QStringLiteral("直播");
const QStringList kLivePhones = {"直播01", "直播02", "直播03", "直播04", "直播05", "直播06"};
// The phones whose supplier code selects the streaming player, which reconnects on its own;
// the others stream through the service's own client library, which reports the link lost.
const QStringList kPlayerPhones = {"直播02", "直播03", "直播05"};

// How the phone comes back after its link dropped.
enum class Road {
  byItself,            // the streaming player reconnects; nobody does anything
  refreshFromMenu,     // the user picks "刷新连接" in the tile's menu
  closeWindowThenTap,  // the user closes the control window, then clicks the failed tile
  tapTile,             // the user clicks the failed tile
};

struct Case {
  const char* fault;
  QString phone;
  bool windowOpen;
  Road road;
};

const std::vector<Case> kCases = {
    {"pod link dropped under a control window, player stack", "直播02", true, Road::byItself},
    {"pod link dropped under a preview, player stack", "直播03", false, Road::byItself},
    {"pod link dropped under a control window, refreshed from the tile's menu", "直播01", true,
     Road::refreshFromMenu},
    {"pod link dropped under a control window, closed and the tile clicked", "直播04", true,
     Road::closeWindowThenTap},
    {"pod link dropped under a preview, the tile clicked", "直播06", false, Road::tapTile},
};

engine::TextureRegistrar* textures() {
  return World::get().window().view_controller()->engine()->texture_registrar();
}

// A field of a runner event's map, none when it is missing.
const engine::EncodableValue* field(const ManagerMessage& message, const char* key) {
  const auto* map = std::get_if<engine::EncodableMap>(&message.arguments);
  if (map == nullptr) return nullptr;
  const auto found = map->find(engine::EncodableValue(std::string(key)));
  return found == map->end() ? nullptr : &found->second;
}

bool isEventOf(const ManagerMessage& message, const char* method, const std::string& id) {
  if (message.fromApp || message.method != method) return false;
  const engine::EncodableValue* device = field(message, "deviceId");
  return device != nullptr && std::get_if<std::string>(device) != nullptr &&
         std::get<std::string>(*device) == id;
}

// The statuses the runner reported for the device after its first `since` messages, in order.
std::vector<std::int32_t> statusesSince(const std::string& id, std::size_t since) {
  std::vector<std::int32_t> statuses;
  const auto& messages = World::get().managerMessages();
  for (std::size_t i = since; i < messages.size(); ++i) {
    if (!isEventOf(messages[i], "ConnectionChanged", id)) continue;
    const engine::EncodableValue* status = field(messages[i], "status");
    if (status != nullptr && std::get_if<std::int32_t>(status) != nullptr) {
      statuses.push_back(std::get<std::int32_t>(*status));
    }
  }
  return statuses;
}

bool reported(const std::string& id, std::int32_t status, std::size_t since) {
  const std::vector<std::int32_t> statuses = statusesSince(id, since);
  return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

bool waitForStatus(const std::string& id, std::int32_t status, std::size_t since) {
  return ui::waitFor([&] { return reported(id, status, since); });
}

bool waitForWindowShown(const std::string& id, bool shown, std::size_t since) {
  return ui::waitFor([&] {
    const auto& messages = World::get().managerMessages();
    for (std::size_t i = since; i < messages.size(); ++i) {
      if (!isEventOf(messages[i], "OnControllerVisible", id)) continue;
      const engine::EncodableValue* value = field(messages[i], "shown");
      if (value != nullptr && std::get_if<bool>(value) != nullptr &&
          std::get<bool>(*value) == shown) {
        return true;
      }
    }
    return false;
  });
}

// Whether the pod journaled the end of its link among the entries after the first `since`, then
// a new link opened after that end.
bool linkedAgain(const std::vector<Json>& entries, const std::string& pod, std::size_t since) {
  bool ended = false;
  for (std::size_t i = since; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    if (entry.value("pod", "") != pod) continue;
    if (entry.value("closed", false)) {
      ended = true;
    } else if (ended && !entry.contains("refused") &&
               (entry["op"] == Json(0) || entry["op"] == Json("start"))) {
      return true;  // the hello of either stack: a link the pod accepted
    }
  }
  return false;
}

// Waits until the pod journaled the end of its link after the journal's first `since` entries,
// then a new link opened after that end; false when either never came.
bool waitForNewLink(const std::string& pod, std::size_t since) {
  return ui::waitFor([&] { return linkedAgain(World::get().journal(), pod, since); });
}

// Waits until what the widget paints changes from what it paints now: new frames reach it.
bool paintsNewFrames(QWidget* widget) {
  QPointer<QWidget> guarded(widget);
  if (!guarded) return false;
  const QImage before = ui::picture(guarded);
  return ui::waitFor([&] { return guarded && ui::picture(guarded) != before; });
}

// A phone's screen shows the time to the second: two new seconds painted on the tile of a phone
// no row drops prove that much has passed, by the stream rather than by a clock. A click on a
// tile blocks the next click on the same tile for 300 ms (a double click opens one window), so
// they prove an earlier click has passed; and a lost phone had that long to come back unasked.
const QString kWitnessPhone = QStringLiteral("直播05");

bool twoSecondsHavePassed() {
  const std::optional<std::int64_t> texture = World::get().textureOf(kWitnessPhone);
  QWidget* witness = texture ? ui::tileShowing(*texture) : nullptr;
  return witness != nullptr && paintsNewFrames(witness) && paintsNewFrames(witness);
}

// The tile of a phone that streams in preview, waiting for it.
QWidget* tileOf(const QString& phone) {
  QWidget* tile = nullptr;
  ui::waitFor([&] {
    const std::optional<std::int64_t> texture = World::get().textureOf(phone);
    return texture && (tile = ui::tileShowing(*texture)) != nullptr;
  });
  return tile;
}

// The control window of the phone once it is shown with a frame of the phone in it.
CDialogLumoForm* shownControlWindow(const QString& phone) {
  CDialogLumoForm* window = nullptr;
  ui::waitFor([&] {
    window = World::get().controlWindowOf(phone);
    return window != nullptr && window->isVisible() && window->stored_frame().has_frame();
  });
  return window;
}

// The window manager's close of a control window (its title bar's button), as the platform
// delivers it.
void closeByWindowManager(QWidget* window) {
  QCloseEvent close;
  QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// Logs in and places the live group, once for the program; the group's phones stream.
bool livePhonesStreaming() {
  static const bool placed =
      ui::logInAndPlaceGroup(kDemoAccount, kGroup) && World::get().waitForStreaming(kLivePhones);
  return placed && World::get().waitForStreaming(kLivePhones);
}

class LinkDrop : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { World::stop(); }
};

// One row: the phone streams (in its control window when the row says so), its link drops and
// it comes back by the row's road; `back` is set once it streams again with new frames painted.
// The figures count the drop, and the session as lost from the drop until it is seen streaming
// again.
void dropAndComeBack(const Case& row, fault_test::Figures& figures, bool& back) {
  World& world = World::get();
  const std::optional<std::string> pod = world.podOf(row.phone);
  const std::optional<std::string> id = world.deviceIdOf(row.phone);
  const std::optional<std::int64_t> oldTexture = world.textureOf(row.phone);
  ASSERT_TRUE(pod && id && oldTexture);
  QPointer<QWidget> tile = tileOf(row.phone);
  ASSERT_NE(tile, nullptr) << "no tile shows the phone";
  QPointer<CDialogLumoForm> window;
  if (row.windowOpen) {
    ui::click(tile);
    window = shownControlWindow(row.phone);
    ASSERT_NE(window, nullptr) << "the tile's click opened no control window";
  }

  const std::size_t since = world.managerMessages().size();
  const std::size_t journalSince = world.journal().size();
  const int dropped = world.ctl({"drop", *pod});
  if (dropped == 0) {
    ++figures.injected;
    figures.lost = 1;
  }
  ASSERT_EQ(dropped, 0);

  if (row.road == Road::byItself) {
    // The player reconnects on its own: the pod sees a new link, the phone reports streaming
    // again on the same texture, and it was never reported lost.
    EXPECT_TRUE(waitForNewLink(*pod, journalSince)) << "the player never linked again";
    const bool streams = waitForStatus(*id, 2, since);
    if (streams) figures.lost = 0;
    ASSERT_TRUE(streams) << "the phone never streamed again";
    EXPECT_FALSE(reported(*id, -4, since)) << "a link the player brings back is not lost";
    EXPECT_EQ(world.textureOf(row.phone), oldTexture);
    if (row.windowOpen) {
      ASSERT_TRUE(window && window->isVisible()) << "the control window went";
      EXPECT_EQ(world.controlWindowOf(row.phone), window.data());
      ASSERT_TRUE(paintsNewFrames(window->picture_area())) << "the control window froze";
    } else {
      ASSERT_TRUE(paintsNewFrames(tile)) << "the tile froze";
    }
    back = true;
    return;
  }

  // The service's own stack reports the phone lost. Nothing else goes: an open control window
  // stays; a tile without one shows the failed state with its refresh icon instead of a picture.
  ASSERT_TRUE(waitForStatus(*id, -4, since)) << "the lost link was never reported";
  if (row.windowOpen) {
    EXPECT_TRUE(window && window->isVisible()) << "the drop alone closes no window";
  } else {
    EXPECT_TRUE(ui::waitFor([&] { return tile && ui::tileTexture(tile) == -1; }))
        << "the tile still shows the lost preview";
  }
  // Until the user acts the phone stays lost: from the drop to the moment the user acts, with
  // two seconds for any return of its own, no streaming report came and the pod saw no new link.
  ASSERT_TRUE(twoSecondsHavePassed());
  EXPECT_FALSE(reported(*id, 2, since)) << "the phone came back with nobody asking";
  EXPECT_FALSE(linkedAgain(world.journal(), *pod, journalSince)) << "the pod linked unasked";

  // The user's road back, through the widgets.
  const std::size_t asked = world.managerMessages().size();
  switch (row.road) {
    case Road::refreshFromMenu:
      ASSERT_TRUE(road_steps::pickFromMenu(tile, QStringLiteral("刷新连接")));
      break;
    case Road::closeWindowThenTap:
      ASSERT_TRUE(window);
      closeByWindowManager(window);
      ASSERT_TRUE(waitForWindowShown(*id, false, asked)) << "the window did not close";
      ASSERT_TRUE(ui::waitFor([&] { return tile && ui::tileTexture(tile) == -1; }));
      ASSERT_TRUE(twoSecondsHavePassed());
      ui::click(tile);
      break;
    case Road::tapTile:
      ui::click(tile);
      break;
    case Road::byItself:
      break;
  }
  if (row.windowOpen) {
    EXPECT_TRUE(waitForWindowShown(*id, false, asked)) << "the lost phone's window stayed";
    EXPECT_TRUE(ui::waitFor([&] { return window.isNull() || !window->isVisible(); }));
  }
  EXPECT_TRUE(waitForNewLink(*pod, journalSince)) << "the pod never saw a new link";
  const bool streams = waitForStatus(*id, 2, asked);
  if (streams) figures.lost = 0;
  ASSERT_TRUE(streams) << "the phone never streamed again";
  const std::optional<std::int64_t> texture = world.textureOf(row.phone);
  ASSERT_TRUE(texture);
  EXPECT_NE(*texture, *oldTexture) << "a refreshed connection streams on a texture of its own";
  ASSERT_TRUE(ui::waitFor([&] { return tile && ui::tileTexture(tile) == *texture; }))
      << "the tile does not show the new preview";
  ASSERT_TRUE(ui::waitFor([&] { return !textures()->LatestFrame(*texture).isNull(); }));
  ASSERT_TRUE(paintsNewFrames(tile)) << "the tile froze";

  // A phone that was controlled opens its control window on live frames again.
  if (row.windowOpen) {
    ASSERT_TRUE(twoSecondsHavePassed());
    ui::click(tile);
    CDialogLumoForm* reopened = shownControlWindow(row.phone);
    ASSERT_NE(reopened, nullptr) << "the control window did not open again";
    ASSERT_TRUE(paintsNewFrames(reopened->picture_area())) << "the reopened window froze";
  }
  back = true;
}

TEST_F(LinkDrop, EachPhoneComesBackByItselfOrByTheUsersOwnRoad) {
  ASSERT_TRUE(livePhonesStreaming()) << "the group's previews never streamed";
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.fault);
    fault_test::Figures figures{row.fault, 0, 0, 0, "sessions"};
    bool back = false;
    dropAndComeBack(row, figures, back);
    EXPECT_TRUE(back);
    // Every phone ends without a control window, as the next row expects.
    if (CDialogLumoForm* window = World::get().controlWindowOf(row.phone)) {
      const std::size_t since = World::get().managerMessages().size();
      closeByWindowManager(window);
      EXPECT_TRUE(waitForWindowShown(*World::get().deviceIdOf(row.phone), false, since));
    }
    figures.survived = back ? 1 : 0;
    figures.report();
  }
}

TEST_F(LinkDrop, AWholeGroupDroppedAtOnceComesBackWithOneForcedRefresh) {
  fault_test::Figures figures{"every pod link of a group dropped at once", 0, 0, 0, "sessions"};
  World& world = World::get();
  ASSERT_TRUE(livePhonesStreaming()) << "the group's previews never streamed";
  std::map<QString, std::string> ids;
  std::map<QString, std::string> pods;
  std::map<QString, std::int64_t> oldTextures;
  for (const QString& phone : kLivePhones) {
    const std::optional<std::string> pod = world.podOf(phone);
    const std::optional<std::string> id = world.deviceIdOf(phone);
    const std::optional<std::int64_t> texture = world.textureOf(phone);
    ASSERT_TRUE(pod && id && texture) << phone.toStdString();
    pods[phone] = *pod;
    ids[phone] = *id;
    oldTextures[phone] = *texture;
  }

  const std::size_t since = world.managerMessages().size();
  const std::size_t journalSince = world.journal().size();
  // Lost: the dropped phones not seen streaming again since `from`.
  QStringList dropped;
  const auto notBackSince = [&](std::size_t from) {
    return std::count_if(dropped.begin(), dropped.end(),
                         [&](const QString& phone) { return !reported(ids[phone], 2, from); });
  };
  for (const QString& phone : kLivePhones) {
    const int status = world.ctl({"drop", pods[phone]});
    if (status == 0) {
      dropped << phone;
      ++figures.injected;
      figures.lost = notBackSince(since);
    }
    ASSERT_EQ(status, 0);
  }
  // The player's phones come back on their own; the others are reported lost, and only they.
  for (const QString& phone : kLivePhones) {
    SCOPED_TRACE(phone.toStdString());
    if (kPlayerPhones.contains(phone)) {
      EXPECT_TRUE(waitForNewLink(pods[phone], journalSince));
      EXPECT_TRUE(waitForStatus(ids[phone], 2, since)) << "the player did not bring it back";
    } else {
      EXPECT_TRUE(waitForStatus(ids[phone], -4, since)) << "the lost link was never reported";
    }
  }
  for (const QString& phone : kPlayerPhones) {
    EXPECT_FALSE(reported(ids[phone], -4, since)) << phone.toStdString() << " reported lost";
  }

  // The user ticks every placed phone and forces a refresh of their connections.
  figures.lost = notBackSince(since);
  ASSERT_TRUE(ui::selectAllPlaced());
  const std::size_t asked = world.managerMessages().size();
  ASSERT_TRUE(ui::chooseMenuEntry(QStringLiteral("强制刷新")));
  for (const QString& phone : kLivePhones) {
    SCOPED_TRACE(phone.toStdString());
    EXPECT_TRUE(waitForNewLink(pods[phone], journalSince)) << "the pod never saw a new link";
    if (!waitForStatus(ids[phone], 2, asked)) {
      ADD_FAILURE() << "the phone never streamed again";
      continue;
    }
    const std::optional<std::int64_t> texture = world.textureOf(phone);
    if (!texture) {
      ADD_FAILURE() << "streaming without a texture";
      continue;
    }
    EXPECT_NE(*texture, oldTextures[phone]) << "a refreshed connection has a texture of its own";
    QWidget* tile = nullptr;
    const bool shown = ui::waitFor([&] { return (tile = ui::tileShowing(*texture)) != nullptr; });
    EXPECT_TRUE(shown) << "no tile shows the new preview";
    if (shown && paintsNewFrames(tile)) ++figures.survived;
  }
  figures.lost = notBackSince(asked);
  EXPECT_EQ(figures.survived, figures.injected) << "a tile froze";
  figures.report();
}

}  // namespace
}  // namespace e2e
