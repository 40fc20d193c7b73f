/*
 * Carries out preview, control, sync and screenshot requests on two maps keyed by device id, one
 * of sessions and one of control windows. A preview request makes or resumes a session; a control
 * request raises a window or makes one and links it with the session of the same id, if there is
 * one. Both discard paths cut these plain links before the object is let go, so neither side is
 * left pointing at the other. Input from one window is repeated to the clients of the sync group,
 * and batch screenshots walk a copy of that group one phone at a time, driven by a timer.
 */
#include "sessions/pod_registry.h"

#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "i_uni_brix_client.h"
#include "lumo_client_dll.h"
#include "sessions/brix_item.h"
#include "sessions/session_host.h"
#include "sessions/session_window.h"
#include "sessions/stream_levels.h"

namespace {

// Also the one supplier code that Resume and Pause test for: its clients get the streaming switch
// but no call to leave control mode.
constexpr char kBaiduyun[] = "baiduyun";
constexpr char kLumoyun[] = "lumoyun";
// The initial canvas size applies only when both sides exceed this.
constexpr std::int32_t kSmallestInitialSide = 100;

}  // namespace

PodRegistry::PodRegistry(SessionHost& host, SessionWindowMaker makeWindow)
    : _host(host), _makeWindow(std::move(makeWindow)) {
  initialize_UniLog(kBaiduyun);
  initialize_UniLog(kLumoyun);
}

// Clearing here, in the destructor's body, lets the discards still use both maps; the members are
// destroyed only afterwards.
PodRegistry::~PodRegistry() { Clear(); }

void PodRegistry::StartPreviews(const std::vector<PodRecord>& records) {
  for (const PodRecord& record : records) {
    // An id listed twice is created at its first entry and merely resumed at its second, since the
    // session is in the map by then.
    if (const auto found = _sessions.find(record.id); found != _sessions.end()) {
      // A phone renamed since its session began is named anew; nothing else of the record
      // applies to a kept session.
      found->second->Rename(record.name);
      Resume(*found->second);
      continue;
    }
    auto session = std::make_shared<brix_item>(_host, record);
    _sessions[record.id] = session;
    session->Connect();
  }
}

void PodRegistry::Resume(brix_item& session) {
  // Frames are routed back to the texture before streaming is switched on, so the first frame
  // after the pause already counts as a preview frame.
  session.SetPreviewMode(true);
  session.ClearFirstFrameSeen();
  IUniBrixClient* client = session.client();
  if (client == nullptr) {
    // Its client could not be made: connecting (and making one) is what resuming means for it.
    session.Connect();
    return;
  }
  if (session.supplier_code() != kBaiduyun) client->setControlMode(false);
  client->setStreaming(true);
}

// The session stays in the map with its client and texture, which is what lets a later
// StartPreviews resume it instead of connecting anew.
void PodRegistry::Pause(brix_item& session) {
  session.ClearFirstFrameSeen();
  IUniBrixClient* client = session.client();
  if (client == nullptr) return;
  if (session.supplier_code() != kBaiduyun) client->setControlMode(false);
  client->setStreaming(false);
}

void PodRegistry::EndPreviews(const std::vector<std::string>& ids, bool reconnect) {
  for (const std::string& id : ids) {
    // Both lookups are made up front. DiscardSession erases from the session map only, so the
    // window's iterator is still valid when it is used after it.
    const auto session = _sessions.find(id);
    const auto controller = _controllers.find(id);
    if (reconnect) {
      if (session != _sessions.end()) DiscardSession(session);
      if (controller != _controllers.end()) {
        DiscardController(controller);
        _host.NotifyControllerVisible(id, false);
      }
    } else {
      if (session != _sessions.end()) Pause(*session->second);
      if (controller != _controllers.end()) DiscardController(controller);
    }
    // Removes every occurrence of the id, as SetSyncIds stores the list as given, repeats
    // included.
    _syncIds.erase(std::remove(_syncIds.begin(), _syncIds.end(), id), _syncIds.end());
  }
}

void PodRegistry::Clear() {
  while (!_sessions.empty()) DiscardSession(_sessions.begin());
  while (!_controllers.empty()) DiscardController(_controllers.begin());
  _syncIds.clear();
}

void PodRegistry::DiscardSession(Sessions::iterator found) {
  // This copy keeps the session alive past the erase below; `found` and its key must not be used
  // after that point.
  const std::shared_ptr<brix_item> session = found->second;
  if (const auto controller = _controllers.find(found->first); controller != _controllers.end()) {
    // The link is cut only if the window is still bound to this very session.
    if (controller->second->session() == session.get()) controller->second->BindSession(nullptr);
  }
  session->UnlinkController();
  _sessions.erase(found);
  // Kept alive by the callback until the engine no longer reads its pixels.
  session->UnregisterTexture([session] {});
  // Comes after the texture is unregistered; the local pointer keeps the session alive for this
  // call even if the release callback has already run and gone.
  session->DeleteClient();
}

// The mirror of DiscardSession: the session loses its link to the window but stays in its map. The
// local copy holds the window through Destroy, and by then a lookup of the id no longer finds it.
void PodRegistry::DiscardController(Controllers::iterator found) {
  const std::shared_ptr<SessionWindow> window = found->second;
  if (const auto session = _sessions.find(found->first); session != _sessions.end()) {
    if (session->second->controller() == window.get()) session->second->UnlinkController();
  }
  _controllers.erase(found);
  window->Destroy();
}

void PodRegistry::OpenController(const ControlRequest& request) {
  // The window shows the phone's name as the request gives it; its screenshots carry the same.
  if (const std::shared_ptr<brix_item> session = FindItem(request.id)) {
    session->Rename(request.name);
  }
  if (const auto found = _controllers.find(request.id); found != _controllers.end()) {
    RaiseController(*found->second, request);
  } else {
    CreateController(request);
  }
  _host.NotifyControllerVisible(request.id, true);
}

void PodRegistry::RaiseController(SessionWindow& window, const ControlRequest& request) {
  const std::int32_t width = _host.initial_canvas_width();
  const std::int32_t height = _host.initial_canvas_height();
  // Both sides must exceed 100: 101 × 101 is applied, while 100 × 800 leaves the window with its
  // present size and place.
  if (width > kSmallestInitialSide && height > kSmallestInitialSide) {
    window.SetInitialSize(width, height);
    window.ResizeOuter(QSize(width, height));
    window.move(0, 0);
    window.update();
    if (const QScreen* screen = window.screen()) {
      // The window with its frame is centred: move() places the frame.
      QRect centred = window.frameGeometry();
      // For an available area of 1920 × 1040 at the origin and a frame of 400 × 800, the centre is
      // (959, 519) and the frame's top left corner lands at (760, 120).
      centred.moveCenter(screen->availableGeometry().center());
      window.move(centred.topLeft());
    }
  }
  window.SetTitleText(request.name);
  window.SetDeviceInfo(request.id, request.name, request.code);
  window.BringForward();
  window.ApplyQuality();
  window.FocusCanvas();
}

void PodRegistry::CreateController(const ControlRequest& request) {
  // Deleted by the event loop: a window may be let go from inside its own close.
  std::shared_ptr<SessionWindow> window(_makeWindow(this, _host),
                                        [](SessionWindow* form) { form->deleteLater(); });
  const std::int32_t width = _host.initial_canvas_width();
  const std::int32_t height = _host.initial_canvas_height();
  if (width > kSmallestInitialSide && height > kSmallestInitialSide) {
    window->SetInitialSize(width, height);
  }
  window->Create();
  const std::shared_ptr<brix_item> session = FindItem(request.id);
  // A phone that streams where nobody looks has no picture of its screen now to paint at once:
  // its window appears with the first frame it takes over, never with an older picture.
  if (session && session->HasPreviewFrame() && !session->PreviewPainted()) {
    window->ShowWithFirstFrame();
  }
  window->show();
  window->SetTitleText(request.name);
  window->SetDeviceInfo(request.id, request.name, request.code);

  // Without a session the window is still shown and registered, but it is bound to no phone and no
  // takeover timer is started.
  if (session) {
    // The host's landscape setting wins by itself. Otherwise both values count: rotation 1 with
    // mode 2 opens landscape, rotation 1 with mode 0 opens portrait. A session that has had no
    // report yet holds mode 2 and rotation 0, hence portrait.
    const std::int32_t mode = session->display_mode();
    const bool landscape =
        _host.landscape_mode() || (session->rotation() == 1 && (mode == 1 || mode == 2));
    if (landscape) {
      window->ShowLandscape();
    } else {
      window->ShowPortrait();
    }
    // Both links are in place before frames are taken over. DiscardSession and DiscardController
    // compare exactly these two pointers when they undo them.
    window->BindSession(session.get());
    session->LinkController(window.get());
    if (IUniBrixClient* client = session->client()) client->setControlMode(true);
    // True for a frame that arrived unpainted too; such a window was told above to wait for its
    // first frame. With no frame so far, the timer is started instead.
    if (session->HasPreviewFrame()) {
      window->TakeOverFrames();
    } else {
      window->StartTakeoverTimer();
    }
  }
  // Until this line lookups by id and message dispatch do not see the window; from here on a
  // further request for the phone raises it instead of making another.
  _controllers[request.id] = window;
  window->FocusCanvas();
}

void PodRegistry::CloseControllers(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    // Kept alive for the close, which ends in CloseController.
    if (const std::shared_ptr<SessionWindow> window = FindController(id)) window->close();
  }
}

// Reached from the window's own close. The session loses its link but stays in the map, and an id
// without session or window is simply passed over.
void PodRegistry::CloseController(const std::string& id) {
  if (const std::shared_ptr<brix_item> session = FindItem(id)) session->UnlinkController();
  if (const auto found = _controllers.find(id); found != _controllers.end()) {
    DiscardController(found);
  }
}

void PodRegistry::SetSyncIds(const std::vector<std::string>& ids) { _syncIds = ids; }

void PodRegistry::UpdatePodInfo(const PodRecord& record) {
  if (const std::shared_ptr<brix_item> session = FindItem(record.id)) session->Update(record);
}

void PodRegistry::RequestScreenshots(std::function<void()> done) {
  // The ids are copied, so a change of the sync group during the waits does not alter a batch
  // already under way.
  NextScreenshot(std::make_shared<std::deque<std::string>>(_syncIds.begin(), _syncIds.end()),
                 std::move(done));
}

void PodRegistry::NextScreenshot(std::shared_ptr<std::deque<std::string>> pending,
                                 std::function<void()> done) {
  // Phones that need no wait are handled within this loop. Take a with a client, b without a
  // session and c without a client: a is switched and marked after the delay, then b is skipped, c
  // is marked at once and `done` runs, all after a single delay.
  while (!pending->empty()) {
    const std::string id = pending->front();
    pending->pop_front();
    const std::shared_ptr<brix_item> session = FindItem(id);
    if (!session) continue;
    IUniBrixClient* client = session->client();
    if (client == nullptr) {
      MarkForScreenshot(id);
      continue;
    }
    client->setQuality(kScreenshotQualityLevel);
    // The next phone waits until this one is marked, without holding the main thread.
    QTimer::singleShot(kScreenshotSwitchDelay, &_timers,
                       [this, id, pending = std::move(pending), done = std::move(done)]() mutable {
                         // Looked up again by id, because the session may have ended or changed
                         // between preview and control during the wait.
                         MarkForScreenshot(id);
                         NextScreenshot(std::move(pending), std::move(done));
                       });
    // The timer's callback now owns the queue and `done`. It is tied to `_timers`, so if the
    // registry goes first the callback is dropped and `done` does not run.
    return;
  }
  // When no phone has a client, as with an empty group, this runs before RequestScreenshots
  // returns.
  if (done) done();
}

void PodRegistry::MarkForScreenshot(const std::string& id) {
  const std::shared_ptr<brix_item> session = FindItem(id);
  if (!session) return;
  // The mark goes to whichever side receives the frames now; a session in control mode without a
  // window is left unmarked.
  if (session->preview_mode()) {
    session->RequestScreenshot();
  } else if (SessionWindow* window = session->controller()) {
    window->RequestScreenshot();
  }
}

std::shared_ptr<brix_item> PodRegistry::FindItem(const std::string& id) const {
  const auto found = _sessions.find(id);
  return found == _sessions.end() ? nullptr : found->second;
}

std::shared_ptr<SessionWindow> PodRegistry::FindController(const std::string& id) const {
  const auto found = _controllers.find(id);
  return found == _controllers.end() ? nullptr : found->second;
}

void PodRegistry::Broadcast(const std::string& source,
                            const std::function<void(IUniBrixClient&)>& call) {
  // A group of a, b and c with source a reaches b and c; a source outside the group reaches
  // nobody.
  if (_syncIds.size() < 2 ||
      std::find(_syncIds.begin(), _syncIds.end(), source) == _syncIds.end()) {
    return;
  }
  for (const std::string& id : _syncIds) {
    if (id == source) continue;
    const std::shared_ptr<brix_item> session = FindItem(id);
    // Ids without a session, phones that may not be controlled and sessions without a client are
    // passed over, and the rest still get the call.
    if (!session || !session->controllable()) continue;
    if (IUniBrixClient* client = session->client()) call(*client);
  }
}

void PodRegistry::BroadcastTouch(const std::string& source, std::uint8_t action, std::int32_t x,
                                 std::int32_t y, std::uint16_t canvas_width,
                                 std::uint16_t canvas_height) {
  // The call is made before Broadcast returns, so capturing the arguments by reference is sound;
  // storing it for later would leave them dangling.
  Broadcast(source, [&](IUniBrixClient& client) {
    client.sendTouchEvent(action, x, y, canvas_width, canvas_height);
  });
}

void PodRegistry::BroadcastKeyEvent(const std::string& source, std::int32_t key_code) {
  Broadcast(source, [&](IUniBrixClient& client) { client.sendKeyEvent(0, key_code, 0); });
}

void PodRegistry::BroadcastKey(const std::string& source, std::int32_t virtual_key) {
  Broadcast(source, [&](IUniBrixClient& client) { client.sendVirtualKey(virtual_key); });
}

void PodRegistry::BroadcastInputString(const std::string& source, const std::string& text) {
  Broadcast(source, [&](IUniBrixClient& client) { client.sendInputString(text.c_str(), true); });
}

void PodRegistry::BroadcastPaste(const std::string& source, const std::string& text) {
  Broadcast(source, [&](IUniBrixClient& client) {
    // The length is in bytes, not characters: "é" in UTF-8 counts as 2.
    client.copyToRemote(text.c_str(), static_cast<std::int32_t>(text.size()));
  });
}

void PodRegistry::BroadcastBack(const std::string& source) {
  Broadcast(source, [](IUniBrixClient& client) { client.pressBack(); });
}

void PodRegistry::BroadcastHome(const std::string& source) {
  Broadcast(source, [](IUniBrixClient& client) { client.pressHome(); });
}

void PodRegistry::BroadcastAppSwitch(const std::string& source) {
  Broadcast(source, [](IUniBrixClient& client) { client.pressAppSwitch(); });
}

void PodRegistry::BroadcastVolumeUp(const std::string& source) {
  Broadcast(source, [](IUniBrixClient& client) { client.pressVolumeUp(); });
}

void PodRegistry::BroadcastVolumeDown(const std::string& source) {
  Broadcast(source, [](IUniBrixClient& client) { client.pressVolumeDown(); });
}

void PodRegistry::DispatchToControllers(const WindowMessage& message) {
  // The windows are gathered first because handling a message may close one, which erases it from
  // the map being walked. The copied pointers also keep each window alive until the loop ends.
  std::vector<std::shared_ptr<SessionWindow>> active;
  for (const auto& [id, window] : _controllers) {
    if (window->IsActive()) active.push_back(window);
  }
  for (const auto& window : active) window->PreTranslateMessage(message);
}
