// The clipboard payloads and events that reach a cloud phone's session in the runner: through
// the streaming stack's adapter (JSON clipboard payloads, connection notifications, rotation)
// and straight from the vendor library (clipboard text, {kind, code} events, rotation). The
// session is real, its host a recorder; what the calls queue for the main thread runs after
// each input, on the offscreen platform.
//
// Input: a sequence of calls, each one byte choosing the call, two bytes (little-endian) of
// length and that many bytes of argument; a short tail is taken as it is.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ibdy_client.h"
#include "sessions/brix_item.h"
#include "sessions/pod_record.h"
#include "sessions/session_host.h"
#include "ui_framework/thread_manager.h"

namespace {

class RecordingHost final : public SessionHost {
 public:
  engine::TextureRegistrar* texture_registrar() const override { return nullptr; }
  bool sync_mode() const override { return false; }
  bool landscape_mode() const override { return false; }
  std::int32_t initial_canvas_width() const override { return 0; }
  std::int32_t initial_canvas_height() const override { return 0; }
  void NotifyConnectionState(const std::string& device_id, const std::string&, const std::string&,
                             std::int32_t status, std::int64_t texture_id) override {
    // Only streaming (with the session's texture) and failed are ever reported.
    if (device_id != "fuzz-device") std::abort();
    if (status != 2 && status != -4) std::abort();
    if (status == -4 && texture_id != -1) std::abort();
  }
  void NotifyControllerVisible(const std::string&, bool) override {}
};

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "runner_sinks_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new QGuiApplication(argc, argv);
    ui_framework::ThreadManager::RegisterThread(ui_framework::kThreadUI);
    // The registration lives as long as the process, as the runner's main thread's does.
    std::atexit([] { ui_framework::ThreadManager::UnregisterThread(); });
    return made;
  }();
  return *app;
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;

  bool done() const { return size == 0; }
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::string bytes() {
    std::size_t length = byte();
    length |= static_cast<std::size_t>(byte()) << 8;
    if (length > size) length = size;
    std::string taken(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return taken;
  }
  std::int32_t int32(const std::string& from, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && offset + i < from.size(); ++i) {
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(from[offset + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
  }
};

// One session for the whole run, as a session lives through a stream of calls (making one
// per input is slow: it holds two full preview frames).
const std::shared_ptr<brix_item>& session() {
  static RecordingHost host;
  static const std::shared_ptr<brix_item> made = [] {
    PodRecord record;
    record.subSupplierCode = "lumoyun";
    record.id = "fuzz-device";
    record.podId = "fuzz-pod";
    record.code = "VY-FUZZ";
    record.name = "fuzz phone";
    return std::make_shared<brix_item>(host, record);
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  application();
  const std::shared_ptr<brix_item>& session = ::session();
  lumo_client::IBdyClient adapter;
  adapter.setSink(session.get());
  ZorvDataSourceListener& listener = adapter;

  Reader input{data, size};
  std::string lastClipboard;
  bool clipboardSet = false;
  while (!input.done()) {
    const std::uint8_t call = input.byte() % 6;
    const std::string argument = input.bytes();
    switch (call) {
      case 0:  // the streaming stack's clipboard payload
        listener.onClipboardData(argument.c_str());
        clipboardSet = false;  // it may or may not set the clipboard
        break;
      case 1:  // the vendor library's clipboard text
        session->onClipboardText(argument.c_str());
        lastClipboard = argument.c_str();
        clipboardSet = true;
        break;
      case 2: {  // the vendor library's event
        const std::int32_t event[2] = {input.int32(argument, 0), input.int32(argument, 4)};
        session->onEvent(event);
        break;
      }
      case 3:  // rotation through the adapter
        listener.onScreenRotation(input.int32(argument, 0));
        break;
      case 4:  // the streaming stack's disconnection, with its message
        listener.onDisconnected(input.int32(argument, 0),
                                argument.size() > 4 ? argument.c_str() + 4 : nullptr);
        break;
      case 5:  // the streaming stack's reconnecting and connected
        listener.onReconnecting(input.int32(argument, 0), input.int32(argument, 4));
        listener.onConnected(static_cast<std::uint32_t>(input.int32(argument, 8)));
        break;
    }
  }
  adapter.setSink(nullptr);
  // What the calls queued for the main thread runs now, while the session is alive.
  QCoreApplication::sendPostedEvents();
  if (clipboardSet) {
    const QString expected = QString::fromUtf8(lastClipboard);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard != nullptr && clipboard->text() != expected) std::abort();
  }
  return 0;
}
