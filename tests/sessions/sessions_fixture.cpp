/*
 * Lets tests play the UI application's side of the manager channel and check what the runner does
 * in return. One engine per process carries both ends: VeltManagerChannel is registered on it, and
 * AppSide puts its own handler on the same channel name, records events and sends calls. Answers,
 * events and deferred deletions are awaited in WaitUntil, which runs the Qt event loop, so nearly
 * every other helper is built on it. Sessions are looked up in the channel's registry, and what
 * reached the simulator is read from its journal. The last part observes side effects, notice
 * windows through an event filter and error lines through an added log sink.
 */
#include "sessions_fixture.h"

#include <gtest/gtest.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <mutex>

#include "channels/velt_manager_channel.h"
#include "control/dialog_lumo_form.h"
#include "engine/host/engine.h"
#include "engine/messaging/method_channel.h"
#include "engine/textures/texture_registrar.h"
#include "sessions/brix_item.h"
#include "sessions/pod_registry.h"
#include "ui_framework/thread_manager.h"
#include "utils/app_path.h"

namespace sessions_test {

namespace {

constexpr char kChannel[] = "com.channel.manager.varno/methods";

// The process's one engine, with the runner's handler registered on it; it stays until the
// process ends, as the runner's does.
engine::Engine& ProcessEngine() {
  // The lambda runs once, on the first call, and makes a QWidget, so a QApplication has to exist
  // by then. Nothing deletes the engine or its view, which keeps their destructors out of static
  // destruction, when the QApplication may be gone.
  static engine::Engine* engine = [] {
    auto* view = new QWidget;
    auto* created = new engine::Engine(view, engine::EngineProject("data"));
    VeltManagerChannel::GetInstance()->Register(created);
    return created;
  }();
  return *engine;
}

// Each use makes a new channel object. AppSide sets its handler through one such temporary and
// clears it through another, so the fixture relies on the handler belonging to the messenger and
// channel name, not to this object.
engine::MethodChannel AppChannel() {
  return engine::MethodChannel(ProcessEngine().messenger_hub().app(), kChannel);
}

}  // namespace

// A key given twice keeps its last value, because each entry is assigned over the one before.
EncodableValue Map(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
  EncodableMap map;
  for (const auto& [key, value] : entries) map[EncodableValue(key)] = value;
  return EncodableValue(std::move(map));
}

EncodableValue Texts(std::initializer_list<const char*> texts) {
  EncodableList list;
  for (const char* text : texts) list.emplace_back(text);
  return EncodableValue(std::move(list));
}

// The condition is tested before the event loop runs, so one that already holds returns true at
// once without delivering any event.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // One last look after the deadline: the condition may have come true since the loop's own
    // test.
    if (std::chrono::steady_clock::now() > deadline) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents does not deliver deferred deletions when no exec() is running, as in these
    // tests. Without this line, objects given to deleteLater would stay alive and waits for their
    // end would time out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents returns at once when nothing is pending; the pause keeps the wait from using a
    // whole core.
    QThread::msleep(2);
  }
  return true;
}

// The target is fixed on entry: with 40 frames handled and 3 asked for, it waits for a count of
// 43. It returns false when the default timeout passes first.
bool WaitForMoreFrames(const brix_item& session, std::uint64_t frames) {
  const std::uint64_t from = session.frames_handled();
  return WaitUntil([&] { return session.frames_handled() >= from + frames; });
}

void UiThreadRoundTrip() {
  // The flag is shared with the tasks, so one that runs after a timed-out wait still writes to
  // live memory.
  auto ran = std::make_shared<bool>(false);
  EXPECT_TRUE(ui_framework::ThreadManager::PostTask(ui_framework::kThreadUI, [ran] {
    ui_framework::ThreadManager::PostTask(ui_framework::kThreadUI, [ran] { *ran = true; });
  }));
  EXPECT_TRUE(WaitUntil([ran] { return *ran; })) << "the UI thread's task was lost";
}

AppSide::AppSide() {
  // The handler is set before the settings calls below because those run the event loop, in which
  // events may already arrive. It captures this, so the destructor has to clear it.
  AppChannel().SetMethodCallHandler(
      [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        _events.push_back({call.method_name(), *call.arguments()});
        // The tile is added inside the handler, so a test that waited for this event finds its
        // frame listener in place.
        if (call.method_name() == "ConnectionChanged") ShowTile(*call.arguments());
        result->Success(EncodableValue(std::int32_t{0}));
      });
  // The settings of an earlier test in this process do not reach this one.
  Success("SetSyncMode", Map({{"sync", false}}));
  Success("SetLandscapeMode", Map({{"landscape", false}}));
  Success("SetInitCanvasSize", Map({{"width", std::int32_t{0}}, {"height", std::int32_t{0}}}));
}

AppSide::~AppSide() {
  // Nothing of this test reaches the next one: every session it had is gone (a session goes once
  // the engine has let go of its texture), and what their stacks handed to the UI thread before
  // they ended has run.
  for (const auto& [texture, listener] : _tiles) textures().RemoveFrameListener(listener);
  // Weak pointers watch the sessions without keeping them alive. They are taken before Clear(),
  // after which the ids could no longer be looked up. An id that never became a session gives an
  // empty pointer, which counts as expired.
  std::vector<std::weak_ptr<brix_item>> sessions;
  if (registry() != nullptr) {
    for (const std::string& id : _sessionIds) sessions.push_back(registry()->FindItem(id));
    registry()->Clear();
  }
  EXPECT_TRUE(WaitUntil([&] {
    return std::all_of(sessions.begin(), sessions.end(), [](const auto& s) { return s.expired(); });
  })) << "a session outlived its test";
  UiThreadRoundTrip();
  // Cleared last, since the waits above still run the event loop and may deliver events that need
  // an answer.
  AppChannel().SetMethodCallHandler(nullptr);
}

// Notes the ids as they are sent, whether or not the call succeeds. "StartPreview" may carry one
// record or a list of them; a record that is no map or has no text "id" is passed over, and the
// set drops repeats.
void AppSide::RememberSessions(const std::string& method, const EncodableValue& arguments) {
  const auto remember = [this](const EncodableValue& record) {
    const auto* map = std::get_if<EncodableMap>(&record);
    if (map == nullptr) return;
    const auto id = map->find(EncodableValue("id"));
    if (id == map->end()) return;
    if (const auto* text = std::get_if<std::string>(&id->second)) _sessionIds.insert(*text);
  };
  if (method == "UpdatePodInfo") remember(arguments);
  if (method != "StartPreview") return;
  if (const auto* records = std::get_if<EncodableList>(&arguments)) {
    for (const EncodableValue& record : *records) remember(record);
  } else {
    remember(arguments);
  }
}

engine::MethodReply AppSide::Call(const std::string& method, EncodableValue arguments,
                                  std::chrono::milliseconds timeout) {
  // The callbacks share ownership of the reply, so an answer that comes after the timeout does not
  // write to a finished stack frame.
  auto reply = std::make_shared<std::optional<engine::MethodReply>>();
  auto result = std::make_unique<engine::MethodResultFunctions>(
      [reply](const EncodableValue& value) {
        engine::MethodReply answer;
        answer.kind = engine::MethodReply::Kind::kSuccess;
        answer.result = value;
        *reply = answer;
      },
      [reply](const std::string& code, const std::string& message, const EncodableValue&) {
        engine::MethodReply answer;
        answer.kind = engine::MethodReply::Kind::kError;
        answer.error_code = code;
        answer.error_message = message;
        *reply = answer;
      },
      [reply] { *reply = engine::MethodReply{}; });
  // Has to come before the call below, which moves the arguments away.
  RememberSessions(method, arguments);
  AppChannel().InvokeMethod(method, std::make_unique<EncodableValue>(std::move(arguments)),
                            std::move(result));
  EXPECT_TRUE(WaitUntil([&] { return reply->has_value(); }, timeout)) << method << " unanswered";
  // A default reply stands both for "not implemented" and for no answer in time; only the latter
  // also fails the expectation above.
  return reply->value_or(engine::MethodReply{});
}

// A wrong kind of reply fails the test but does not stop it: the caller then gets the result field
// that Call left at its default.
EncodableValue AppSide::Success(const std::string& method, EncodableValue arguments) {
  const engine::MethodReply reply = Call(method, std::move(arguments));
  EXPECT_EQ(reply.kind, engine::MethodReply::Kind::kSuccess)
      << method << ": " << reply.error_code << " " << reply.error_message.value_or("");
  return reply.result;
}

std::vector<Event> AppSide::EventsNamed(const std::string& method) const {
  std::vector<Event> named;
  for (const Event& event : _events) {
    if (event.method == method) named.push_back(event);
  }
  return named;
}

// Each poll searches from the oldest event, so one recorded before the call matches too; a test
// that needs a new one calls ClearEvents first. The event is returned as a copy because _events
// may grow later. A timeout gives nullopt without failing the test.
std::optional<Event> AppSide::WaitForEvent(const std::function<bool(const Event&)>& matches,
                                           std::chrono::milliseconds timeout) {
  std::optional<Event> found;
  WaitUntil(
      [&] {
        for (const Event& event : _events) {
          if (matches(event)) {
            found = event;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

void AppSide::ShowTile(const EncodableValue& arguments) {
  const auto* map = std::get_if<EncodableMap>(&arguments);
  if (!_showTiles || map == nullptr) return;
  const auto found = map->find(EncodableValue("textureId"));
  if (found == map->end()) return;
  const auto* id = std::get_if<std::int64_t>(&found->second);
  // A texture named by several events gets one listener only: _tiles holds one per texture, and an
  // overwritten one could no longer be removed.
  if (id == nullptr || _tiles.count(*id) != 0) return;
  // The callback is empty because the listener's presence is what makes the engine copy the
  // texture's frames.
  _tiles[*id] = textures().AddFrameListener(*id, [] {});
}

// Forgetting the tile keeps the destructor from removing the same listener again. A later
// "ConnectionChanged" with this texture shows it anew.
void AppSide::HideTile(std::int64_t texture_id) {
  const auto found = _tiles.find(texture_id);
  if (found == _tiles.end()) return;
  textures().RemoveFrameListener(found->second);
  _tiles.erase(found);
}

engine::TextureRegistrar& AppSide::textures() const { return *ProcessEngine().texture_registrar(); }

PodRegistry* AppSide::registry() const { return VeltManagerChannel::GetInstance()->registry(); }

namespace {

// The pointer leads into the event and is valid only as long as the event is; null means no map or
// no such key.
const EncodableValue* Field(const Event& event, const char* key) {
  const auto* map = std::get_if<EncodableMap>(&event.arguments);
  if (map == nullptr) return nullptr;
  const auto found = map->find(EncodableValue(key));
  return found == map->end() ? nullptr : &found->second;
}

}  // namespace

// The id and status are captured by value, so the predicate may outlive the arguments. Other
// fields of the event are ignored, and the status has to be a 32-bit integer to match.
std::function<bool(const Event&)> ConnectionChanged(const std::string& device_id, int status) {
  return [=](const Event& event) {
    const EncodableValue* id = Field(event, "deviceId");
    const EncodableValue* value = Field(event, "status");
    return event.method == "ConnectionChanged" && id && *id == EncodableValue(device_id) && value &&
           *value == EncodableValue(std::int32_t{status});
  };
}

// Compares the whole argument map, so an event with an additional key does not match.
std::function<bool(const Event&)> ControllerVisible(const std::string& device_id, bool shown) {
  return [=](const Event& event) {
    return event.method == "OnControllerVisible" &&
           event.arguments == Map({{"deviceId", device_id}, {"shown", shown}});
  };
}

std::vector<vendor_test::TestPod> PodsOf(const std::vector<Phone>& phones) {
  std::vector<vendor_test::TestPod> pods;
  for (const Phone& phone : phones) {
    // Filled by position: the three texts have the same type, so a swapped pair would still
    // compile.
    pods.push_back({phone.pod, phone.token, phone.name, phone.displayMode});
  }
  return pods;
}

// The port is sent as text, the state as a 32-bit number.
EncodableValue PodRecordOf(const PodsimProcess& podsim, const Phone& phone) {
  return Map({{"id", phone.id},
              {"podId", phone.pod},
              {"subSupplierCode", phone.supplier},
              {"code", phone.code},
              {"name", phone.name},
              {"controllable", phone.controllable},
              {"connectUrl", "127.0.0.1"},
              {"connectPort", std::to_string(podsim.port())},
              {"connectToken", phone.token},
              {"state", std::int32_t{1}}});
}

// All phones are started with one call and then checked in turn. Each wait has its own default
// limit, so a failing run may take several times that long.
bool StartStreaming(AppSide& app, const PodsimProcess& podsim, const std::vector<Phone>& phones) {
  EncodableList records;
  for (const Phone& phone : phones) records.push_back(PodRecordOf(podsim, phone));
  app.Success("StartPreview", std::move(records));
  for (const Phone& phone : phones) {
    if (!app.WaitForEvent(ConnectionChanged(phone.id, 2))) return false;
    if (!WaitUntil([&] { return SessionOf(phone.id)->HasPreviewFrame(); })) return false;
    // A shown tile has its frame painted: the engine holds a copy.
    const std::int64_t texture = SessionOf(phone.id)->texture_id();
    // Without a tile the engine copies no frame, and this wait would only run out.
    if (app.shows_tiles() &&
        !WaitUntil([&] { return !app.textures().LatestFrame(texture).isNull(); })) {
      return false;
    }
  }
  return true;
}

std::vector<nlohmann::json> CallsOf(const PodsimProcess& podsim, const std::string& pod,
                                    const Json& op) {
  std::vector<nlohmann::json> calls;
  for (const Json& entry : podsim.journal()) {
    if (entry.value("pod", "") == pod && entry.value("op", Json()) == op) {
      // Going through text turns the journal's entry into a plain nlohmann::json, whose objects
      // compare equal whatever the order of their keys.
      calls.push_back(nlohmann::json::parse(entry["args"].dump()));
    }
  }
  return calls;
}

// The count covers the whole journal, not just calls made from now on: after two earlier calls,
// waiting for one more takes a count of 3.
bool WaitForCalls(const PodsimProcess& podsim, const std::string& pod, const Json& op,
                  std::size_t count, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return CallsOf(podsim, pod, op).size() >= count; }, timeout);
}

// The shared pointer from the registry is dropped here, so the result is good only while something
// else owns the session. Look it up again after anything that may remove it.
brix_item* SessionOf(const std::string& id) {
  PodRegistry* registry = VeltManagerChannel::GetInstance()->registry();
  return registry != nullptr ? registry->FindItem(id).get() : nullptr;
}

CDialogLumoForm* WindowOf(const std::string& id) {
  PodRegistry* registry = VeltManagerChannel::GetInstance()->registry();
  // The cast is not checked at run time and holds only while the registry's controllers are
  // CDialogLumoForm objects.
  return registry != nullptr ? static_cast<CDialogLumoForm*>(registry->FindController(id).get())
                             : nullptr;
}

// The leading :: picks the global function; without it this one would call itself without end.
std::string AppFolder() { return ::AppFolder(); }

}  // namespace sessions_test

#include "i_uni_brix_client.h"

namespace sessions_test {

std::vector<Json> SettledCalls(const PodsimProcess& podsim, const Phone& phone) {
  // Counts up for the whole process, starting with 900001, so a marker of an earlier call is not
  // mistaken for this one.
  static int next_marker = 900000;
  const int marker = ++next_marker;
  brix_item* session = SessionOf(phone.id);
  EXPECT_TRUE(session != nullptr && session->client() != nullptr) << phone.id << " has no client";
  if (session == nullptr || session->client() == nullptr) return {};
  // These two suppliers' stack journals ops as numbers and gets its marker as an option value. The
  // others get it as copied text, such as "marker-900001".
  const bool vendor = phone.supplier == "lumoyun" || phone.supplier == "huaweiyun";
  const std::string text = "marker-" + std::to_string(marker);
  if (vendor) {
    session->client()->setAuxOptionA(marker);
  } else {
    session->client()->copyToRemote(text.c_str(), static_cast<std::int32_t>(text.size()));
  }
  auto is_marker = [&](const Json& entry) {
    if (entry.value("pod", "") != phone.pod) return false;
    if (vendor) return entry["op"] == 11 && entry["args"].value("value", 0) == marker;
    return entry["op"] == "copyToRemote" && entry["args"].value("text", "") == text;
  };
  EXPECT_TRUE(podsim.waitForJournal(is_marker).has_value()) << "the marker never arrived";
  std::vector<Json> calls;
  for (const Json& entry : podsim.journal()) {
    // The marker and whatever follows it are left out. If it never arrived, the test has failed
    // above and the list holds all of the pod's calls.
    if (is_marker(entry)) break;
    if (entry.value("pod", "") == phone.pod) calls.push_back(entry);
  }
  return calls;
}

// Works on entries already taken, so several ops can be compared within one SettledCalls result
// while the journal goes on growing.
std::vector<nlohmann::json> ArgsOf(const std::vector<Json>& entries, const Json& op) {
  std::vector<nlohmann::json> args;
  for (const Json& entry : entries) {
    if (entry.value("op", Json()) == op)
      args.push_back(nlohmann::json::parse(entry["args"].dump()));
  }
  return args;
}

namespace {

constexpr char kScreenshotNotice[] = "ScreenshotNotice";

// base_sink takes its mutex around sink_it_, so threads may log at the same time. The count is
// shared with LoggedErrors, which reads it without reaching into the sink.
class MentionCounter : public spdlog::sinks::base_sink<std::mutex> {
 public:
  MentionCounter(std::vector<std::string> mentions, std::shared_ptr<std::atomic<int>> count)
      : _mentions(std::move(mentions)), _count(std::move(count)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    if (message.level < spdlog::level::err) return;
    // The payload need not end in a zero byte, so its size is passed along.
    const std::string_view text(message.payload.data(), message.payload.size());
    for (const std::string& mention : _mentions) {
      if (text.find(mention) != std::string_view::npos) {
        ++*_count;
        // A line counts once even if it mentions several of the texts.
        return;
      }
    }
  }
  void flush_() override {}

 private:
  const std::vector<std::string> _mentions;
  const std::shared_ptr<std::atomic<int>> _count;
};

}  // namespace

QMessageBox* ShownScreenshotNotice() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // A notice that was closed but not yet deleted is still a top-level widget, hence the
    // visibility test.
    if (widget->objectName() == kScreenshotNotice && widget->isVisible())
      return qobject_cast<QMessageBox*>(widget);
  }
  return nullptr;
}

ScreenshotNoticeShows::ScreenshotNoticeShows() { qApp->installEventFilter(this); }

ScreenshotNoticeShows::~ScreenshotNoticeShows() { qApp->removeEventFilter(this); }

// Installed on the application, the filter sees events before their receivers do. Returning false
// lets each one go on, so counting changes nothing; a notice hidden and shown again counts twice.
bool ScreenshotNoticeShows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->objectName() == kScreenshotNotice) ++_count;
  return false;
}

LoggedErrors::LoggedErrors(std::vector<std::string> mentions)
    : _previous(spdlog::default_logger()) {
  std::vector<spdlog::sink_ptr> sinks = _previous->sinks();
  sinks.push_back(std::make_shared<MentionCounter>(std::move(mentions), _count));
  _counting = std::make_shared<spdlog::logger>(_previous->name(), sinks.begin(), sinks.end());
  // A new spdlog logger starts at the info level, so the previous level is copied to keep the same
  // lines coming through.
  _counting->set_level(_previous->level());
  spdlog::set_default_logger(_counting);
}

// Puts back the logger found at construction, so nested objects have to end in reverse order of
// their making.
LoggedErrors::~LoggedErrors() { spdlog::set_default_logger(_previous); }

}  // namespace sessions_test
