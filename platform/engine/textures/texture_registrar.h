#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/engine_export.h"
#include "engine/textures/pixel_buffer_texture.h"

namespace engine {

// The engine's textures. Owners register pixel-buffer textures and mark new frames from any
// thread; the engine copies each marked frame on its texture thread (marks that arrive before
// the copy starts make one copy) and keeps the latest copy per texture for the views, which it
// tells on the GUI thread. Create and destroy it on the GUI thread.
class VEYRA_ENGINE_EXPORT TextureRegistrar {
 public:
  // The largest width or height of a frame that is copied; larger frames are skipped.
  static constexpr std::size_t kMaxFrameSide = 16384;

  TextureRegistrar();
  ~TextureRegistrar();
  TextureRegistrar(const TextureRegistrar&) = delete;
  TextureRegistrar& operator=(const TextureRegistrar&) = delete;

  // The texture must stay alive until its unregistration completes. Returns its id (ids start
  // at 1 and are never reused), or -1 for a null texture.
  std::int64_t RegisterTexture(PixelBufferTexture* texture);

  // A new frame is ready; false for an id that is not registered. Any thread.
  bool MarkTextureFrameAvailable(std::int64_t texture_id);

  // Removes the texture. The callback runs on the GUI thread once the engine will not touch the
  // texture again (after a copy in progress has finished); also for an id that is not
  // registered. Any thread.
  void UnregisterTexture(std::int64_t texture_id, std::function<void()> callback = nullptr);

  // For the views (GUI thread):
  // The latest copy of the texture's frame; a null image before the first copy or once the
  // texture is gone.
  QImage LatestFrame(std::int64_t texture_id) const;
  // Called on the GUI thread after a new copy of the texture's frame was made. Returns a token
  // for RemoveFrameListener.
  std::uint64_t AddFrameListener(std::int64_t texture_id, std::function<void()> listener);
  void RemoveFrameListener(std::uint64_t token);
  // The size in device pixels a view would like; handed to the texture's callback.
  void SetRequestedSize(std::int64_t texture_id, std::size_t width, std::size_t height);

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace engine
