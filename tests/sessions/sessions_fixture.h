#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/codec/encodable_value.h"
#include "engine/codec/standard_method_codec.h"
#include "podsim_process.h"

namespace engine {
class TextureRegistrar;
}
class PodRegistry;
class brix_item;
class CDialogLumoForm;
class QMessageBox;
namespace spdlog {
class logger;
}

namespace sessions_test {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using vendor_test::Json;
using vendor_test::PodsimProcess;
using namespace std::chrono_literals;

// A map with text keys, as the UI application builds its arguments.
EncodableValue Map(std::initializer_list<std::pair<const char*, EncodableValue>> entries);
EncodableValue Texts(std::initializer_list<const char*> texts);

// Runs the event loop until the condition holds or the timeout passes; the condition's last
// value.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30000ms);
// Posts a task to the UI thread's queue that posts another, and runs the event loop until that
// one has run. Tasks run in posting order: what was queued there before (a call a frame's thread
// handed over, a runner event) has run by then, and so has what that queued in turn (the
// event's delivery to the app).
void UiThreadRoundTrip();
// Waits until the session has handled `frames` more frames than it had when called: a later
// moment than now, proved by the stream itself rather than by the clock.
bool WaitForMoreFrames(const brix_item& session, std::uint64_t frames);

// One event of the runner, as the UI application receives it.
struct Event {
  std::string method;
  EncodableValue arguments;
};

// The UI application's end of the manager channel on the process's engine (a real messenger
// and texture registrar); the runner's handler is registered on the same engine. Events are
// answered with 0 and recorded.
class AppSide {
 public:
  AppSide();
  ~AppSide();

  // Calls the runner and waits for its answer.
  engine::MethodReply Call(const std::string& method, EncodableValue arguments = EncodableValue(),
                           std::chrono::milliseconds timeout = 30000ms);
  // Calls and expects success; the result.
  EncodableValue Success(const std::string& method, EncodableValue arguments = EncodableValue());

  std::vector<Event> events() const { return _events; }
  void ClearEvents() { _events.clear(); }
  std::vector<Event> EventsNamed(const std::string& method) const;
  // The first recorded event that matches, waiting for it.
  std::optional<Event> WaitForEvent(const std::function<bool(const Event&)>& matches,
                                    std::chrono::milliseconds timeout = 30000ms);

  engine::TextureRegistrar& textures() const;
  PodRegistry* registry() const;

  // Like the device page, the app shows a tile (a frame listener) for every texture a
  // "ConnectionChanged" names; the engine copies only frames that some tile shows. Set before
  // the previews start; false shows none.
  void ShowTiles(bool show) { _showTiles = show; }
  bool shows_tiles() const { return _showTiles; }
  // Stops showing the texture's tile.
  void HideTile(std::int64_t texture_id);

 private:
  void ShowTile(const EncodableValue& arguments);
  // Keeps the ids of the sessions a call may make ("StartPreview", "UpdatePodInfo").
  void RememberSessions(const std::string& method, const EncodableValue& arguments);

  std::vector<Event> _events;
  bool _showTiles = true;
  std::map<std::int64_t, std::uint64_t> _tiles;  // texture id, listener
  std::set<std::string> _sessionIds;             // every session asked for
};

// A "ConnectionChanged" of the device with the status.
std::function<bool(const Event&)> ConnectionChanged(const std::string& device_id, int status);
// An "OnControllerVisible" of the device.
std::function<bool(const Event&)> ControllerVisible(const std::string& device_id, bool shown);

// One phone of a test, served by the pod simulator.
struct Phone {
  std::string id;  // device id
  std::string pod;
  std::string token;
  std::string name;
  std::string code;
  std::string supplier = "lumoyun";
  bool controllable = true;
  int displayMode = 2;
};

// The two phones most cases use, both on the default stack.
inline const Phone kOne{"dev-1", "p1", "secret-1", "Phone One", "C-001"};
inline const Phone kTwo{"dev-2", "p2", "secret-2", "Phone Two", "C-002"};

// The simulator's pods for the phones.
std::vector<vendor_test::TestPod> PodsOf(const std::vector<Phone>& phones);
// The phone's pod record as the UI application sends it.
EncodableValue PodRecordOf(const PodsimProcess& podsim, const Phone& phone);

// Starts previews of the phones and waits until each reported streaming and received a preview
// frame, painted when the app shows tiles; false when one did not.
bool StartStreaming(AppSide& app, const PodsimProcess& podsim, const std::vector<Phone>& phones);

// The journaled calls of one pod (op given as a number for the vendor library, as a name for
// the streaming player), their arguments in journal order.
std::vector<nlohmann::json> CallsOf(const PodsimProcess& podsim, const std::string& pod,
                                    const Json& op);
// Waits until the pod journaled at least `count` calls of the op.
bool WaitForCalls(const PodsimProcess& podsim, const std::string& pod, const Json& op,
                  std::size_t count = 1, std::chrono::milliseconds timeout = 30000ms);

// The session and window of a device in the channel's registry (none when absent).
brix_item* SessionOf(const std::string& id);
CDialogLumoForm* WindowOf(const std::string& id);

// Folders the runner asked the desktop to show, in order.
std::vector<std::string> OpenedFolders();
// The application folder of the test process, with a trailing "/".
std::string AppFolder();

}  // namespace sessions_test

class IUniBrixClient;

namespace sessions_test {

// Every call the pod journaled so far, in journal order: a marker call of the phone's client
// (whose stack journals it) is made and waited for first, so every earlier call is in.
std::vector<Json> SettledCalls(const PodsimProcess& podsim, const Phone& phone);
// The arguments of one op among journal entries.
std::vector<nlohmann::json> ArgsOf(const std::vector<Json>& entries, const Json& op);

// The notice of screenshots not saved, while it is shown; null otherwise.
QMessageBox* ShownScreenshotNotice();

// Counts how often the notice of screenshots not saved is shown while the object lives.
class ScreenshotNoticeShows : public QObject {
 public:
  ScreenshotNoticeShows();
  ~ScreenshotNoticeShows() override;
  int count() const { return _count; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int _count = 0;
};

// Counts the error lines logged while the object lives that mention one of the texts (a
// phone's id or name); every line still goes where it went before. The logger is swapped
// without a lock against threads that log: make it before the parts whose threads log (the pod
// simulator, the app side), so that it outlives them.
class LoggedErrors {
 public:
  explicit LoggedErrors(std::vector<std::string> mentions);
  ~LoggedErrors();
  LoggedErrors(const LoggedErrors&) = delete;
  LoggedErrors& operator=(const LoggedErrors&) = delete;
  int count() const { return _count->load(); }

 private:
  std::shared_ptr<std::atomic<int>> _count = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<spdlog::logger> _previous;
  std::shared_ptr<spdlog::logger> _counting;
};

}  // namespace sessions_test
