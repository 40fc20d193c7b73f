#pragma once

namespace engine {
class BinaryMessenger;
}

// The runner's end of the object-storage channel "com.channel.obs.varno/methods", created on the
// engine's messenger (replacing an earlier one). Calls are answered as not implemented for now.
void RegisterObsChannel(engine::BinaryMessenger* messenger);
