#include "window/velt_window.h"

#include <spdlog/spdlog.h>

#include "channels/obs_channel.h"
#include "channels/obs_client.h"
#include "channels/velt_manager_channel.h"
#include "control/input_clock.h"
#include "engine/host/view_controller.h"
#include "engine/plugins/window_frame.h"
#include "window/message_hook.h"
#include "window/plugin_registration.h"

namespace {

// Set up before the entry point runs. The manager channel's handler exists from the start of
// the process, and the message hook reaches it through this pointer.
VeltManagerChannel* const g_manager_channel = VeltManagerChannel::GetInstance();

// The application draws its own frame and shows the window when it is ready.
const bool g_window_frame_configured = [] {
  engine::ConfigureWindowFrame(engine::kWindowFrameCustomFrame | engine::kWindowFrameHideOnStartup);
  return true;
}();

}  // namespace

VeltWindow::VeltWindow(const engine::EngineProject& project) : _project(project) {}

VeltWindow::~VeltWindow() {
  // The sessions stream into the engine's textures: they end before the engine does. The
  // transfers send their events over the engine's messenger: they are stopped and joined, and
  // the channel goes, before it does.
  if (_view_controller) {
    g_manager_channel->Unregister();
    CloseObsChannel();
  }
  _view_controller.reset();
}

bool VeltWindow::OnCreated() {
  if (!Win32Window::OnCreated()) return false;
  const QRect frame = ClientArea();
  _view_controller.reset();
  _view_controller =
      std::make_unique<engine::ViewController>(frame.width(), frame.height(), _project);
  engine::Engine* engine = _view_controller->engine();
  if (engine == nullptr || _view_controller->view() == nullptr) {
    spdlog::error("The engine did not start: {}", _view_controller->error());
    return false;
  }
  g_manager_channel->Register(engine);
  RegisterObsChannel(GetObsClient(), engine->messenger());
  InstallMessageHook(
      [](const WindowMessage& message) { g_manager_channel->ForwardToControllers(message); });
  // From the first input on: a control window's hold starts at the press that opened it.
  InputClock::Install();
  RegisterAllPlugins(engine);
  AttachContent(_view_controller->view());
  return true;
}

void VeltWindow::OnDestroyed() {}
