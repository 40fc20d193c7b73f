/*
 * Answers the UI application's calls on the manager channel by driving the pod registry or by
 * storing settings that are exposed through SessionHost. HandleMethodCall wraps Dispatch, so that
 * unusable arguments become an error answer and unknown methods are reported as not implemented.
 * The registry appears with the first "StartPreview"; until then, calls that need it are answered
 * as usual but have no effect. Events go the other way: the Notify methods build a map, and
 * PostInvoke moves the sending to the main thread, where the channel is set up and dropped.
 */
#include "channels/velt_manager_channel.h"

#include <QGuiApplication>
#include <QScreen>
#include <cinttypes>
#include <mutex>

#include "channels/manager_arguments.h"
#include "control/dialog_lumo_form.h"
#include "control/screenshot_notice.h"
#include "engine/messaging/method_channel.h"
#include "engine/plugins/plugin_registrar.h"
#include "sessions/phone_manager.h"
#include "sessions/pod_registry.h"
#include "sessions/screenshot.h"
#include "ui_framework/thread_manager.h"
#include "utils/print_message.h"

namespace {

constexpr char kPluginName[] = "VarnoPlugin";
constexpr char kManagerChannelName[] = "com.channel.manager.varno/methods";
constexpr char kArgumentsInvalid[] = "arguments invalid";
// The one connection status whose event carries a texture id.
constexpr std::int32_t kStatusStreaming = 2;
constexpr std::int64_t kDefaultDpi = 96;

engine::EncodableValue Key(const char* key) { return engine::EncodableValue(key); }

// The DPI of the monitor that holds the screen point (1, 1), else of the primary one.
std::int64_t ScreenDpi() {
  QScreen* screen = QGuiApplication::screenAt(QPoint(1, 1));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return kDefaultDpi;
  // Qt's logical DPI is relative to device-independent pixels, so the scale factor is multiplied
  // in: 96 at a ratio of 1.5 gives 144.
  const double dpi = screen->logicalDotsPerInchX() * screen->devicePixelRatio();
  // Adding 0.5 before the cast rounds to the nearest integer, 119.6 to 120; a value that is not
  // positive falls back to 96.
  return dpi > 0 ? static_cast<std::int64_t>(dpi + 0.5) : kDefaultDpi;
}

}  // namespace

VeltManagerChannel* VeltManagerChannel::GetInstance() {
  static std::mutex mutex;
  static VeltManagerChannel* instance = nullptr;
  std::lock_guard lock(mutex);
  // Lives until the process ends: the message hook and the sessions may use it to the last.
  if (instance == nullptr) instance = new VeltManagerChannel;
  return instance;
}

VeltManagerChannel::VeltManagerChannel() = default;

VeltManagerChannel::~VeltManagerChannel() { PhoneManager::ReleaseInstance(); }

void VeltManagerChannel::Register(engine::PluginRegistry* engine) {
  _registrar = engine->GetRegistrarForPlugin(kPluginName);
  _channel = std::make_unique<engine::MethodChannel>(_registrar->messenger(), kManagerChannelName);
  // Capturing this is sound because the single instance is never deleted.
  _channel->SetMethodCallHandler(
      [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        HandleMethodCall(call, std::move(result));
      });
  _texture_registrar = _registrar->texture_registrar();
  if (!_screenshot_notice) _screenshot_notice = std::make_unique<ScreenshotNotice>();
}

void VeltManagerChannel::Unregister() {
  // Sessions end first, while the texture registrar and the channel are still in place. The
  // registry object itself stays, and a later "StartPreview" uses it again.
  if (_registry) _registry->Clear();
  _screenshot_notice.reset();
  // Events already posted by PostInvoke find the channel empty when they run and are dropped.
  _channel.reset();
  _registrar = nullptr;
  _texture_registrar = nullptr;
}

void VeltManagerChannel::ForwardToControllers(const WindowMessage& message) {
  if (_registry) _registry->DispatchToControllers(message);
}

void VeltManagerChannel::HandleMethodCall(const engine::MethodCall& call,
                                          std::unique_ptr<engine::MethodResult> result) {
  // Dispatch takes the result by reference, so it is still owned here when an ArgumentError
  // arrives. This relies on each branch reading its arguments before it changes anything or
  // answers.
  try {
    if (!Dispatch(call, result)) result->NotImplemented();
  } catch (const ArgumentError& error) {
    result->Error(kArgumentsInvalid, error.what());
  }
}

bool VeltManagerChannel::Dispatch(const engine::MethodCall& call,
                                  std::unique_ptr<engine::MethodResult>& result) {
  const std::string& method = call.method_name();
  const engine::EncodableValue& arguments = *call.arguments();
  const engine::EncodableValue method_name(method);

  if (method == "SwitchUser") {
    const std::string& user = RequireText(arguments);
    // Naming the current user again leaves the running previews alone; only a change of user
    // clears them.
    if (user != _current_user) {
      _current_user = user;
      if (_registry) _registry->Clear();
    }
    result->Success();
  } else if (method == "StartPreview") {
    // Read before the registry is created, so a request with bad arguments does not bring one into
    // being.
    const std::vector<PodRecord> records = ReadPodRecords(arguments);
    if (!_registry) {
      // The registry owns the sessions and their control windows and joins them.
      _registry = std::make_unique<PodRegistry>(
          *this, [](PodRegistry* registry, SessionHost& host) -> SessionWindow* {
            return new CDialogLumoForm(registry, host);
          });
    }
    _registry->StartPreviews(records);
    // The answer is the same for every request. The real texture id comes later, in the
    // "ConnectionChanged" event with status 2.
    result->Success(
        engine::EncodableMap{{Key("started"), false}, {Key("textureId"), std::int32_t{0}}});
  } else if (method == "UpdatePodInfo") {
    // Parsed even when there is no registry, so malformed arguments are reported in either case.
    const PodRecord record = ReadPodRecord(arguments);
    if (_registry) _registry->UpdatePodInfo(record);
    result->Success(method_name);
  } else if (method == "UpdateSyncInfo") {
    const std::vector<std::string> ids = RequireTextList(RequireMap(arguments), "ids");
    if (_registry) _registry->SetSyncIds(ids);
    result->Success(method_name);
  } else if (method == "EndPreview") {
    const engine::EncodableMap& map = RequireMap(arguments);
    const std::vector<std::string> ids = RequireTextList(map, "ids");
    const bool reconnect = RequireBool(map, "reconnect");
    if (_registry) _registry->EndPreviews(ids, reconnect);
    result->Success(method_name);
  } else if (method == "ClearPreviewers") {
    // Ends the sessions but keeps the registry object; unlike its neighbours, this call is
    // answered with true and not with the method's name.
    if (_registry) _registry->Clear();
    result->Success(true);
  } else if (method == "SetSyncMode") {
    _sync_mode = RequireBool(RequireMap(arguments), "sync");
    result->Success(method_name);
  } else if (method == "SetLandscapeMode") {
    _landscape_mode = RequireBool(RequireMap(arguments), "landscape");
    result->Success(method_name);
  } else if (method == "StartControl") {
    const ControlRequest request = ReadControlRequest(arguments);
    // Before the first preview there is no registry, so no window opens, yet the answer is the
    // same.
    if (_registry) _registry->OpenController(request);
    result->Success(method_name);
  } else if (method == "SetInitCanvasSize") {
    const engine::EncodableMap& map = RequireMap(arguments);
    const std::int32_t width = RequireInt32(map, "width");
    const std::int32_t height = RequireInt32(map, "height");
    // Stored only after both values were read: a request with a width but no valid height leaves
    // the earlier size whole.
    _initial_canvas_width = width;
    _initial_canvas_height = height;
    result->Success(method_name);
  } else if (method == "BatchScreenshot") {
    // Gives the result away, so this branch must not touch it afterwards; BatchScreenshot answers,
    // possibly after Dispatch has returned.
    BatchScreenshot(std::move(result));
  } else if (method == "GetScreenIsScale") {
    result->Success(
        engine::EncodableMap{{Key("result"), false}, {Key("dpi"), std::int64_t{ScreenDpi()}}});
  } else if (method == "ArrangeControllers") {
    // Goes to PhoneManager and not to the registry, so it does not depend on an earlier
    // "StartPreview".
    PhoneManager::GetInstance()->ArrangeControllers();
    result->Success(method_name);
  } else if (method == "GetScreenBoxSelectArea") {
    result->Success();  // recognised; there is nothing to select
  } else if (method == "RestartPhone") {
    const std::vector<std::string> ids = RequireTextList(RequireMap(arguments), "ids");
    // All that happens here is that the control windows of the given ids are closed.
    if (_registry) _registry->CloseControllers(ids);
    result->Success(method_name);
  } else {
    // The result is still unanswered at this point, and HandleMethodCall answers it. A new branch
    // must answer by itself and fall through to the return of true, or the call would be answered
    // twice.
    return false;
  }
  return true;
}

void VeltManagerChannel::BatchScreenshot(std::unique_ptr<engine::MethodResult> result) {
  // Answered once every phone of the sync group is marked and the folder is shown.
  std::shared_ptr<engine::MethodResult> answer = std::move(result);
  // A closure holding the unique_ptr could not be copied; the shared pointer makes finish copyable
  // and keeps the result alive until it has run.
  auto finish = [answer] {
    ShowScreenshotFolder();
    answer->Success(engine::EncodableValue("BatchScreenshot"));
  };
  if (_registry) {
    _registry->RequestScreenshots(std::move(finish));
  } else {
    // Without a registry there is no phone to wait for, so the folder is shown and the call
    // answered at once.
    finish();
  }
}

void VeltManagerChannel::NotifyConnectionState(const std::string& device_id,
                                               const std::string& code, const std::string& name,
                                               std::int32_t status, std::int64_t texture_id) {
  PrintMessage("NotifyConnectionState %s %s %s %d %" PRId64 "\n", device_id.c_str(), code.c_str(),
               name.c_str(), status, texture_id);
  // The event's "code" is the fixed number 200; the parameter of that name goes only into the
  // printed line.
  engine::EncodableMap event{{Key("code"), std::int32_t{200}},
                             {Key("deviceId"), device_id},
                             {Key("name"), name},
                             {Key("status"), status}};
  // For any other status the key is absent, not zero, so the receiver has to treat "textureId" as
  // optional.
  if (status == kStatusStreaming) event[Key("textureId")] = texture_id;
  PostInvoke("ConnectionChanged", engine::EncodableValue(std::move(event)));
}

void VeltManagerChannel::NotifyControllerVisible(const std::string& device_id, bool shown) {
  PostInvoke("OnControllerVisible", engine::EncodableValue(engine::EncodableMap{
                                        {Key("deviceId"), device_id}, {Key("shown"), shown}}));
}

void VeltManagerChannel::PostInvoke(const std::string& method,
                                    const engine::EncodableValue& arguments) {
  // The method and arguments are captured by value, since the caller's references may be gone when
  // the task runs.
  ui_framework::ThreadManager::PostTask(ui_framework::kThreadUI, [this, method, arguments] {
    // Tested inside the task, on the thread where Unregister drops the channel, so the test and
    // the call need no lock between them.
    if (!_channel) return;
    _channel->InvokeMethod(method, std::make_unique<engine::EncodableValue>(arguments));
  });
}
