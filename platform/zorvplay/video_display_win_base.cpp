#include "video_display_win_base.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "display_feed.h"

struct VideoDisplayWinBase::State {
  std::mutex frameLock;  // lockFrameBuffer / unlockFrameBuffer
  std::vector<std::uint8_t> frame;
  std::atomic<std::uint8_t*> framePointer{nullptr};
  std::atomic<int> frameWidth{0};
  std::atomic<int> frameHeight{0};
  std::atomic<int> videoWidth{0};
  std::atomic<int> videoHeight{0};
  // Kept apart from the frame lock, so changing the format never waits for a frame-ready
  // hook that holds the lock.
  std::atomic<int> dstWidth{0};
  std::atomic<int> dstHeight{0};
  std::atomic<std::uint32_t> logId{0};

  std::mutex pendingMutex;  // the decoded frame that render() converts next
  const zorv_detail::DisplayFeed::Decode* pending = nullptr;
  int pendingWidth = 0;
  int pendingHeight = 0;
};

namespace {

// Per decoding thread (a few shared pacing threads serve every phone): the decoded frame when
// it must be scaled, and the scaler's column table. Frames at the destination size, such as
// previews, never use them.
struct Scratch {
  std::vector<std::uint8_t> decoded;
  std::vector<int> columns;
};

Scratch& threadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Sizes the frame buffer for bytes, giving back memory that a much larger frame left behind.
void fitFrame(std::vector<std::uint8_t>& frame, std::size_t bytes) {
  if (frame.capacity() / 2 > bytes) std::vector<std::uint8_t>().swap(frame);
  frame.resize(bytes);
}

// Nearest-neighbour scaling of a width × height frame into a dstWidth × dstHeight one.
void scaleFrame(const std::uint8_t* decoded, int width, int height, std::uint8_t* frame,
                int dstWidth, int dstHeight, std::vector<int>& columns) {
  const auto* source = reinterpret_cast<const std::uint32_t*>(decoded);
  auto* target = reinterpret_cast<std::uint32_t*>(frame);
  columns.resize(static_cast<std::size_t>(dstWidth));
  for (int x = 0; x < dstWidth; ++x) {
    columns[x] = static_cast<int>(static_cast<long long>(x) * width / dstWidth);
  }
  for (int y = 0; y < dstHeight; ++y) {
    const std::uint32_t* sourceRow =
        source + static_cast<long long>(y) * height / dstHeight * width;
    std::uint32_t* targetRow = target + static_cast<long long>(y) * dstWidth;
    for (int x = 0; x < dstWidth; ++x) targetRow[x] = sourceRow[columns[x]];
  }
}

}  // namespace

VideoDisplayWinBase::VideoDisplayWinBase() : _state(std::make_unique<State>()) {}

VideoDisplayWinBase::~VideoDisplayWinBase() = default;

void VideoDisplayWinBase::setLogId(std::uint32_t logId) { _state->logId = logId; }

void VideoDisplayWinBase::onScreenRotation(int) {}

void VideoDisplayWinBase::onFrameReady() {}

void VideoDisplayWinBase::render() {
  {
    std::lock_guard pendingLock(_state->pendingMutex);
    if (!_state->pending) return;
    const zorv_detail::DisplayFeed::Decode& decode = *_state->pending;
    _state->pending = nullptr;
    int width = _state->pendingWidth, height = _state->pendingHeight;
    int dstWidth = _state->dstWidth, dstHeight = _state->dstHeight;
    if (dstWidth <= 0 || dstHeight <= 0) {
      dstWidth = width;
      dstHeight = height;
    }
    if ((dstWidth > dstHeight) != (width > height) && dstWidth != dstHeight) {
      std::swap(dstWidth, dstHeight);
    }
    const std::size_t bytes = static_cast<std::size_t>(dstWidth) * dstHeight * 4;
    const bool scaled = dstWidth != width || dstHeight != height;
    Scratch* scratch = nullptr;
    if (scaled) {
      // Decoded outside the frame-buffer lock; only the scaling writes the frame buffer.
      scratch = &threadScratch();
      fitFrame(scratch->decoded, static_cast<std::size_t>(width) * height * 4);
      decode(scratch->decoded.data());
    }
    std::lock_guard frameLock(_state->frameLock);
    auto& frame = _state->frame;
    fitFrame(frame, bytes);
    if (scaled) {
      scaleFrame(scratch->decoded.data(), width, height, frame.data(), dstWidth, dstHeight,
                 scratch->columns);
    } else {
      // The destination size: decoded straight into the frame buffer, no second frame.
      decode(frame.data());
    }
    _state->framePointer = frame.data();
    _state->frameWidth = dstWidth;
    _state->frameHeight = dstHeight;
    _state->videoWidth = width;
    _state->videoHeight = height;
  }
  // The lock is released before the hook, which may take it itself.
  onFrameReady();
}

void VideoDisplayWinBase::setDstFormat(int, int width, int height, int) {
  _state->dstWidth = width;
  _state->dstHeight = height;
}

void VideoDisplayWinBase::lockFrameBuffer() { _state->frameLock.lock(); }

void VideoDisplayWinBase::unlockFrameBuffer() { _state->frameLock.unlock(); }

std::uint8_t* VideoDisplayWinBase::frameBuffer() const { return _state->framePointer; }

int VideoDisplayWinBase::frameWidth() const { return _state->frameWidth; }

int VideoDisplayWinBase::frameHeight() const { return _state->frameHeight; }

int VideoDisplayWinBase::videoWidth() const { return _state->videoWidth; }

int VideoDisplayWinBase::videoHeight() const { return _state->videoHeight; }

std::uint32_t VideoDisplayWinBase::logId() const { return _state->logId; }

namespace zorv_detail {

void DisplayFeed::present(VideoDisplayWinBase& display, int width, int height,
                          const Decode& decode) {
  if (!decode || width <= 0 || height <= 0) return;
  {
    std::lock_guard lock(display._state->pendingMutex);
    display._state->pending = &decode;
    display._state->pendingWidth = width;
    display._state->pendingHeight = height;
  }
  display.render();
  // render() takes the frame it converts; one it never took (an override that does not
  // render) must not outlive this call.
  std::lock_guard lock(display._state->pendingMutex);
  display._state->pending = nullptr;
}

void DisplayFeed::release(VideoDisplayWinBase& display) {
  std::vector<std::uint8_t> freed;
  {
    std::lock_guard lock(display._state->frameLock);
    display._state->framePointer = nullptr;
    freed.swap(display._state->frame);
  }
}

}  // namespace zorv_detail
