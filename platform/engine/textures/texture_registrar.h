#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/engine_export.h"
#include "engine/textures/pixel_buffer_texture.h"

namespace engine {

// The engine's textures. Owners register pixel-buffer textures and hand over new frames from any
// thread: either they mark a frame available and the engine copies it on its texture thread
// (marks that arrive before the copy starts make one copy), or they ask for the copy at once on
// their own thread, for pixels that live only during a call. Only a texture that some view
// listens to is copied: a frame nobody paints costs nothing, and a view that starts listening
// gets the next frame. Each texture keeps one image, the latest copy, which the next copy
// overwrites in place unless a view still holds it; the views are told on the GUI thread, without
// a wake-up of it per frame.
// Create and destroy it on the GUI thread.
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

  // A new frame is ready; false for an id that is not registered. Any thread. While no view
  // listens, the mark is dropped (the frame is not copied).
  bool MarkTextureFrameAvailable(std::int64_t texture_id);
  // Copies the texture's frame now: the texture's callback and the copy run on the calling
  // thread (never the GUI thread: a view's paint may wait for the copy). Does nothing while no
  // view listens. True when a frame was copied. Any other thread.
  bool CopyTextureFrame(std::int64_t texture_id);
  // How many views listen for the texture's frames; cheap, any thread.
  std::size_t FrameListenerCount(std::int64_t texture_id) const;

  // Removes the texture. The callback runs on the GUI thread once the engine will not touch the
  // texture again (after a copy in progress has finished); also for an id that is not
  // registered. Any thread.
  void UnregisterTexture(std::int64_t texture_id, std::function<void()> callback = nullptr);

  // For the views (GUI thread):
  // The latest copy of the texture's frame; a null image before the first copy or once the
  // texture is gone.
  QImage LatestFrame(std::int64_t texture_id) const;
  // Copies the latest copy of the texture's frame into `pixels` (resized to fit) under the
  // texture's lock: rows top-down, width × 4 bytes each, the bytes as the owner handed them over
  // in the format given. Nothing of the engine's image is shared with the caller, so the next
  // copy may overwrite it in place at once. False, nothing written, before the first copy or
  // once the texture is gone. Any thread but a copying one.
  bool CopyLatestFrame(std::int64_t texture_id, std::vector<std::uint8_t>& pixels,
                       std::size_t& width, std::size_t& height, PixelFormat& format) const;
  // Called on the GUI thread after a new copy of the texture's frame was made: at once for a
  // frame after a quiet spell, at the GUI thread's next tick (about a display refresh) while
  // frames keep coming, once for the copies made since the last tick. Returns a token for
  // RemoveFrameListener. The texture's frames are copied only while it has a listener.
  std::uint64_t AddFrameListener(std::int64_t texture_id, std::function<void()> listener);
  void RemoveFrameListener(std::uint64_t token);
  // The size in device pixels a view would like; handed to the texture's callback.
  void SetRequestedSize(std::int64_t texture_id, std::size_t width, std::size_t height);

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace engine
