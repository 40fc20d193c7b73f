/*
 * Carries commands to the runner and its events back over one method channel. Outgoing calls pack
 * their arguments into a bare value, a list or a map and leave through invoke(). Incoming calls
 * land in handleCall(), which picks a handler by name, starts it detached and replies without its
 * result. Handlers that need the device manager look it up per event and drop the event when there
 * is none. Failures of the connection, visibility and video-level handlers pass through
 * containing(); those of the other handlers go to the detached task.
 */
#include "commons/native/windows_manager_channel.h"

#include <functional>

#include "commons/detached_task.h"
#include "commons/global.h"
#include "commons/native/channel_arguments.h"
#include "commons/native/device_manager_services.h"
#include "commons/native/failure_kind.h"
#include "commons/native/native_messenger.h"
#include "commons/native/native_services.h"
#include "commons/native/windows_obs_channel.h"

namespace {

constexpr char kChannelName[] = "com.channel.manager.varno/methods";

// Keeps the order and any duplicates; no ids give an empty list, not a null value.
engine::EncodableValue idList(const QStringList& ids) {
  engine::EncodableList list;
  list.reserve(ids.size());
  for (const QString& id : ids) list.emplace_back(id.toStdString());
  return list;
}

engine::EncodableValue idsArgument(const QStringList& ids) {
  return engine::EncodableMap{{"ids", idList(ids)}};
}

// The device manager state, none while the provider reference is not set.
DeviceManagerServices* deviceManager() { return native_services::deviceManager(); }

// Runs event work that ends in exceptions of the run without a trace; programming errors go on
// to the handler of uncaught errors.
void containing(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    // A bare throw passes on the original exception with its own type. Anything not derived from
    // std::exception is not caught here at all.
    if (isProgrammingError(error)) throw;
  }
}

// Wraps a plain function as a task so that startDetached() can take it. The function is held by
// value in the coroutine, and what it throws ends up in the task instead of reaching handleCall().
QCoro::Task<void> run(std::function<void()> work) {
  work();
  co_return;
}

// A value of the settings record as the runner sent it.
SettingValue settingOf(const engine::EncodableValue* value, const char* key) {
  // An absent key and an explicit null both give the default SettingValue. Below, both integer
  // widths must be tested, because the same setting can arrive as 32-bit or 64-bit depending on
  // its size.
  if (value == nullptr || value->IsNull()) return {};
  if (const auto* flag = std::get_if<bool>(value)) return *flag;
  if (const auto* small = std::get_if<std::int32_t>(value)) return *small;
  if (const auto* large = std::get_if<std::int64_t>(value)) return *large;
  if (const auto* real = std::get_if<double>(value)) return *real;
  if (const auto* text = std::get_if<std::string>(value)) return QString::fromStdString(*text);
  // Lists, maps and the other encodable types end here; the key serves only to name the setting in
  // the message.
  throw SettingTypeError(std::string(key) + " is not a setting's value");
}

// The arguments are taken by value, so the task owns them and does not depend on the MethodCall,
// which is gone once handleCall() has returned.
QCoro::Task<void> phoneAppSwipe(engine::EncodableValue arguments) {
  DeviceManagerServices* manager = deviceManager();
  // Tested before the arguments are read, so without a manager even a malformed event raises
  // nothing.
  if (manager == nullptr) co_return;
  const engine::EncodableMap& map = channel_arguments::map(arguments);
  manager->setPhoneSwipe(channel_arguments::text(map, "deviceId"),
                         channel_arguments::integer(map, "code"));
}

QCoro::Task<void> dragFileUpload(engine::EncodableValue arguments) {
  const engine::EncodableMap& map = channel_arguments::map(arguments);
  const QString podId = channel_arguments::text(map, "podId");
  const engine::EncodableValue* files = channel_arguments::find(map, "fileList");
  // A missing key and a value of another type are the same error. It is not contained here and
  // leaves through the task.
  if (files == nullptr || !std::holds_alternative<engine::EncodableList>(*files)) {
    throw ChannelArgumentError("fileList must be a list");
  }
  auto upload =
      WindowsObsChannel::instance().dragUploadFile(podId, channel_arguments::toJson(*files));
  co_await std::move(upload);
}

}  // namespace

WindowsManagerChannel& WindowsManagerChannel::initialize() {
  // The constructor runs on the first call only, so the event handler is installed once however
  // often this is called.
  static WindowsManagerChannel* instance = new WindowsManagerChannel;  // lives as long as the app
  return *instance;
}

WindowsManagerChannel::WindowsManagerChannel()
    : _methodChannel(&native_messenger::get(), kChannelName) {
  _methodChannel.setMethodCallHandler(
      [](engine::MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::invoke(
    const char* method, engine::EncodableValue arguments) const {
  // Not a coroutine itself: it hands on the channel's own task, so the reply and any exception
  // reach the caller unchanged.
  return _methodChannel.invokeMethod(method, std::move(arguments));
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::clearPreviewers() const {
  return invoke("ClearPreviewers");
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::startPreview(
    const std::vector<PodRecord>& records) const {
  engine::EncodableList list;
  list.reserve(records.size());
  for (const PodRecord& record : records) list.push_back(record.toEncodable());
  // With no records the call is still made, with an empty list.
  return invoke("StartPreview", std::move(list));
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::endPreview(const QStringList& ids,
                                                                      bool reconnect) const {
  return invoke("EndPreview", engine::EncodableMap{{"ids", idList(ids)}, {"reconnect", reconnect}});
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::updateSyncInfo(
    const QStringList& ids) const {
  return invoke("UpdateSyncInfo", idsArgument(ids));
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::switchUser(const QString& mobile) const {
  // The text is the whole argument here, not an entry of a map as in most of the other calls.
  return invoke("SwitchUser", mobile.toStdString());
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::setInitCanvasSize(
    std::int64_t width, std::int64_t height) const {
  // EncodableInteger is used for both sizes, as for the integers of a pod record, so that the
  // width on the wire follows the value.
  return invoke("SetInitCanvasSize",
                engine::EncodableMap{{"width", engine::EncodableInteger(width)},
                                     {"height", engine::EncodableInteger(height)}});
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::startControl(
    const PodRecord& record) const {
  return invoke("StartControl", record.toEncodable());
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::updatePodInfo(
    const PodRecord& record) const {
  return invoke("UpdatePodInfo", record.toEncodable());
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::setLandscapeMode(bool landscape) const {
  return invoke("SetLandscapeMode", engine::EncodableMap{{"landscape", landscape}});
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::batchScreenshot(
    const QStringList& ids) const {
  return invoke("BatchScreenshot", idsArgument(ids));
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::setSyncMode(bool sync) const {
  return invoke("SetSyncMode", engine::EncodableMap{{"sync", sync}});
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::restartPhone(
    const QStringList& ids) const {
  return invoke("RestartPhone", idsArgument(ids));
}

QCoro::Task<engine::EncodableValue> WindowsManagerChannel::handleCall(engine::MethodCall call) {
  const std::string& method = call.method_name();
  const engine::EncodableValue& arguments = *call.arguments();
  // Names are compared exactly, including case: "dragFileUpload" starts with a small letter,
  // unlike the other events handled here.
  if (method == "OnControllerVisible") {
    startDetached(_onControllerVisible(arguments));
  } else if (method == "SetVideoLevel") {
    startDetached(_onVideoLevelChanged(arguments));
  } else if (method == "PhoneAppSwipe") {
    startDetached(phoneAppSwipe(arguments));
  } else if (method == "ConnectionChanged") {
    // The handler never suspends, and QCoro tasks start running when called, so the entry is
    // updated before the reply goes out and successive events apply in the order they arrive.
    startDetached(_onConnectionChanged(arguments));
  } else if (method == "FormNumOver") {
    startDetached(run([] {
      if (DeviceManagerServices* manager = deviceManager()) manager->hintOperateFormOver();
    }));
  } else if (method == "dragFileUpload") {
    startDetached(dragFileUpload(arguments));
  }
  // "ShowActivePage" and "windowsSizeChange" are accepted without effect, like unknown names.
  co_return engine::EncodableValue(std::int32_t{0});
}

QCoro::Task<void> WindowsManagerChannel::_onConnectionChanged(engine::EncodableValue arguments) {
  // Capturing by reference is sound because containing() runs the work before it returns, while
  // the coroutine still holds the arguments.
  containing([&arguments] {
    DeviceManagerServices* manager = deviceManager();
    if (manager == nullptr) return;
    const engine::EncodableMap& map = channel_arguments::map(arguments);
    const QString deviceId = channel_arguments::text(map, "deviceId");
    const std::int64_t status = channel_arguments::integer(map, "status");
    const std::optional<std::int64_t> textureId = channel_arguments::optInteger(map, "textureId");

    const std::optional<Json> entry = manager->connectionEntry(deviceId);
    // No entry, an entry that is not an object and a missing key all read as a null Json, so the
    // comparisons below need no separate tests.
    const auto entryValue = [&entry](const char* key) {
      return entry && entry->is_object() && entry->contains(key) ? entry->at(key) : Json();
    };
    // A device without an entry has a null state, which equals no number, so its first event
    // always goes on. With an entry of state 2 and texture 7, an event of state 2 and texture 9
    // stops here.
    if (entryValue("state") == Json(status)) return;  // even when the texture id differs
    Json update = {{"state", status}};
    const Json eventTexture = textureId ? Json(*textureId) : Json();
    // Only state 2 touches the texture. From state 1 with texture 7, an event of state 2 with
    // texture 9 sends both keys; the same event without a texture sends "textureId" as null. If
    // the texture is unchanged, or the state is not 2, the update holds "state" alone.
    if (status == 2 && entryValue("textureId") != eventTexture) update["textureId"] = eventTexture;
    manager->modifyDeviceToken(deviceId, update);
  });
  co_return;
}

QCoro::Task<void> WindowsManagerChannel::_onControllerVisible(engine::EncodableValue arguments) {
  containing([&arguments] {
    DeviceManagerServices* manager = deviceManager();
    if (manager == nullptr) return;
    const engine::EncodableMap& map = channel_arguments::map(arguments);
    manager->onControllerVisible(channel_arguments::text(map, "deviceId"),
                                 channel_arguments::boolean(map, "shown"));
  });
  co_return;
}

QCoro::Task<void> WindowsManagerChannel::_onVideoLevelChanged(engine::EncodableValue arguments) {
  containing([&arguments] {
    const engine::EncodableMap& map = channel_arguments::map(arguments);
    // Needs no device manager, so the level is recorded even while none is set. An absent or null
    // level is passed on as the default SettingValue.
    Global::setPersistentData(QStringLiteral("videoLevel"),
                              settingOf(channel_arguments::find(map, "videoLevel"), "videoLevel"));
  });
  co_return;
}
