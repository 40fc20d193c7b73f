#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/engine_export.h"

namespace engine {

// The byte order of a frame's pixels.
enum class PixelFormat : std::uint8_t {
  // Red, green, blue, alpha (the default).
  kRGBA8888,
  // Blue, green, red, alpha, as video decoders deliver them: kept as an opaque 32-bit RGB image
  // (the fourth byte should be 255), which paints onto a window without any conversion.
  kBGRA8888,
};

// The pixels of one texture frame, as the texture's owner hands them to the engine: 8-bit
// pixels in `format`, rows top-down and tightly packed (width * 4 bytes each). The engine copies
// them once, as they are, into the image its views paint, and then calls the release callback
// (when given) with its context, so an owner may keep its buffer locked from the texture
// callback until the release.
struct PixelBuffer {
  const std::uint8_t* buffer = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
  void (*release_callback)(void* release_context) = nullptr;
  void* release_context = nullptr;
  PixelFormat format = PixelFormat::kRGBA8888;
};

// A texture whose frames are pixel buffers. The callback gets the size the views would like
// (0 by 0 when no view has asked) and returns the current frame, or null when there is none.
// The engine calls it one call at a time, only after a frame was marked available (on its
// texture thread) or asked to be copied (on the asking thread), and only while some view
// listens for the texture's frames: a frame nobody paints is never copied.
class VEYRA_ENGINE_EXPORT PixelBufferTexture {
 public:
  using CopyBufferCallback =
      std::function<const PixelBuffer*(std::size_t width, std::size_t height)>;

  explicit PixelBufferTexture(CopyBufferCallback callback) : _callback(std::move(callback)) {}

  const PixelBuffer* CopyPixelBuffer(std::size_t width, std::size_t height) const {
    return _callback ? _callback(width, height) : nullptr;
  }

 private:
  CopyBufferCallback _callback;
};

}  // namespace engine
