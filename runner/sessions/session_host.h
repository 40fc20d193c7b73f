#pragma once

#include <cstdint>
#include <string>

namespace engine {
class TextureRegistrar;
}

// What the pod registry, its sessions and the control windows need of the manager channel's
// handler: the settings the UI application sent, the engine's texture registrar and the two
// events back to the application.
class SessionHost {
 public:
  virtual ~SessionHost() = default;

  // None before the channel is registered with the engine.
  virtual engine::TextureRegistrar* texture_registrar() const = 0;
  // Input of a control window is repeated on the sync group while this is set.
  virtual bool sync_mode() const = 0;
  // Control windows open in landscape while this is set.
  virtual bool landscape_mode() const = 0;
  // The control windows' initial size, applied only when both exceed 100.
  virtual std::int32_t initial_canvas_width() const = 0;
  virtual std::int32_t initial_canvas_height() const = 0;

  // "ConnectionChanged"; any thread. The texture id travels only with status 2.
  virtual void NotifyConnectionState(const std::string& device_id, const std::string& code,
                                     const std::string& name, std::int32_t status,
                                     std::int64_t texture_id) = 0;
  // "OnControllerVisible"; any thread.
  virtual void NotifyControllerVisible(const std::string& device_id, bool shown) = 0;
};
