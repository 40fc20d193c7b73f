#pragma once

namespace engine {
class BinaryMessenger;
}

// The application's side of the engine's messenger, over which the channel wrappers talk to the
// runner. The entry point installs it before anything else runs.
namespace native_messenger {

// Installs the messenger (not owned; it lives as long as the engine). Null uninstalls it.
void install(engine::BinaryMessenger* messenger);
// The installed messenger; throws std::logic_error when none is installed.
engine::BinaryMessenger& get();

}  // namespace native_messenger
