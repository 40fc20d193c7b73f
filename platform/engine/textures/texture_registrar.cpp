#include "engine/textures/texture_registrar.h"

#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/messaging/gui_queue.h"

namespace engine {

namespace {

// While frames keep coming, the views hear of them on a GUI-thread tick, about once a display
// refresh, rather than through one queued call (and one wake-up of the GUI thread) from the
// copying thread per frame. The tick stops after this many ticks without a new frame; the next
// frame starts it again with one queued call, and its views hear of it at once.
constexpr int kTickMilliseconds = 16;
constexpr int kIdleTicksBeforeStop = 16;

// One texture's image, shared with a view taking its handle so that it outlives an
// unregistration (a copy in progress keeps the entry, and so the slot, alive).
struct Slot {
  // Held while the image is written and while a view takes its handle, so a view never gets
  // an image that is being written.
  std::mutex mutex;
  QImage image;
};

struct Entry {
  PixelBufferTexture* texture = nullptr;
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();
  bool queued = false;         // waiting in the work queue
  bool notifyPending = false;  // a new copy the views have not heard of yet
  int copying = 0;             // threads in the texture's callback or copying its frame
  bool unregistering = false;
  std::function<void()> unregistered;
  std::size_t requestedWidth = 0;
  std::size_t requestedHeight = 0;
};

struct Listener {
  std::int64_t textureId;
  std::function<void()> callback;
};

QImage::Format ImageFormat(PixelFormat format) {
  return format == PixelFormat::kBGRA8888 ? QImage::Format_RGB32 : QImage::Format_RGBA8888;
}

PixelFormat FrameFormat(QImage::Format format) {
  return format == QImage::Format_RGB32 ? PixelFormat::kBGRA8888 : PixelFormat::kRGBA8888;
}

// Copies the frame the texture's owner hands over into `image` and releases it in every case,
// so an owner that locked its buffer in the callback always gets its lock back. The image is
// written in place when nobody else holds it and its size and format fit; otherwise it is
// replaced by a new one, so an image a view holds never changes. True when a frame was copied.
bool CopyFrame(QImage& image, const PixelBuffer* frame) {
  if (frame == nullptr) return false;
  bool copied = false;
  const bool usable = frame->buffer != nullptr && frame->width > 0 && frame->height > 0 &&
                      frame->width <= TextureRegistrar::kMaxFrameSide &&
                      frame->height <= TextureRegistrar::kMaxFrameSide;
  if (usable) {
    const QSize size(static_cast<int>(frame->width), static_cast<int>(frame->height));
    const QImage::Format format = ImageFormat(frame->format);
    if (image.size() != size || image.format() != format || !image.isDetached()) {
      image = QImage(size, format);
    }
    if (!image.isNull()) {
      const std::size_t rowBytes = frame->width * 4;
      std::uint8_t* target = image.bits();
      if (static_cast<std::size_t>(image.bytesPerLine()) == rowBytes) {
        std::memcpy(target, frame->buffer, rowBytes * frame->height);
      } else {
        for (std::size_t row = 0; row < frame->height; ++row) {
          std::memcpy(image.scanLine(static_cast<int>(row)), frame->buffer + row * rowBytes,
                      rowBytes);
        }
      }
      copied = true;
    }
  }
  if (frame->release_callback != nullptr) frame->release_callback(frame->release_context);
  return copied;
}

}  // namespace

struct TextureRegistrar::State {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::map<std::int64_t, Entry> entries;
  std::deque<std::int64_t> work;
  // Textures with a new copy the views have not heard of; kept with its capacity, so a frame
  // allocates nothing here.
  std::vector<std::int64_t> notifyPending;
  bool ticking = false;      // a tick is running or has been asked for
  int idleTicks = 0;         // ticks in a row without a new copy
  QTimer* ticker = nullptr;  // GUI thread only
  std::map<std::uint64_t, Listener> listeners;
  std::map<std::int64_t, std::size_t> listening;  // listeners per texture id
  std::int64_t nextId = 1;
  std::uint64_t nextListener = 1;
  bool stopping = false;
  detail::GuiQueue queue;
  std::thread worker;

  // Under the lock.
  bool Listened(std::int64_t id) const { return listening.count(id) != 0; }

  // Under the lock.
  void FinishUnregistration(std::map<std::int64_t, Entry>::iterator entry) {
    auto callback = std::move(entry->second.unregistered);
    entries.erase(entry);
    if (callback) queue.Post(std::move(callback));
  }

  // Under the lock: the views of the texture hear of its new copy at the next tick; a stopped
  // tick is started by a queued call.
  void NotifyViews(const std::shared_ptr<State>& self,
                   std::map<std::int64_t, Entry>::iterator entry) {
    if (!entry->second.notifyPending) {
      entry->second.notifyPending = true;
      notifyPending.push_back(entry->first);
    }
    if (ticking) return;
    ticking = true;
    queue.Post([self] { self->StartTicking(); });
  }

  // GUI thread.
  void StartTicking() {
    if (ticker == nullptr) {
      ticker = new QTimer;
      ticker->setInterval(kTickMilliseconds);
      QObject::connect(ticker, &QTimer::timeout, ticker, [this] { Tick(); });
    }
    Tick();
    std::lock_guard lock(mutex);
    // The tick just made may have found nothing (a listener removed meanwhile) and stopped.
    if (ticking && !ticker->isActive()) ticker->start();
  }

  // GUI thread: tells the views of every texture with a new copy since the last tick.
  void Tick() {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard lock(mutex);
      if (notifyPending.empty()) {
        if (++idleTicks >= kIdleTicksBeforeStop) {
          ticking = false;
          idleTicks = 0;
          if (ticker != nullptr) ticker->stop();
        }
        return;
      }
      idleTicks = 0;
      for (const std::int64_t id : notifyPending) {
        const auto entry = entries.find(id);
        if (entry != entries.end()) entry->second.notifyPending = false;
      }
      std::sort(notifyPending.begin(), notifyPending.end());
      for (const auto& [token, listener] : listeners) {
        if (std::binary_search(notifyPending.begin(), notifyPending.end(), listener.textureId)) {
          callbacks.push_back(listener.callback);
        }
      }
      notifyPending.clear();
    }
    for (const auto& callback : callbacks) callback();
  }

  // Copies the texture's frame on the calling thread; `lock` (on `mutex`) is held on entry and
  // on return, and released meanwhile: the owner's callback may block on its own lock. The
  // entry and its slot stay put meanwhile (unregistration waits for `copying`; insertions move
  // no map node), so they are looked up once.
  bool Copy(const std::shared_ptr<State>& self, std::unique_lock<std::mutex>& lock,
            std::int64_t id) {
    const auto found = entries.find(id);
    if (found == entries.end() || found->second.unregistering || !Listened(id)) return false;
    Entry& entry = found->second;
    ++entry.copying;
    PixelBufferTexture* texture = entry.texture;
    Slot* slot = entry.slot.get();
    const std::size_t width = entry.requestedWidth;
    const std::size_t height = entry.requestedHeight;

    lock.unlock();
    bool copied = false;
    {
      std::lock_guard pixels(slot->mutex);
      try {
        copied = CopyFrame(slot->image, texture->CopyPixelBuffer(width, height));
      } catch (...) {
        // A failing owner callback costs this frame, never the copying thread.
      }
    }
    lock.lock();

    --entry.copying;
    if (entry.unregistering) {
      if (entry.copying == 0) FinishUnregistration(found);
      return false;
    }
    if (copied) NotifyViews(self, found);
    return copied;
  }

  void Run(const std::shared_ptr<State>& self) {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !work.empty(); });
      if (stopping) return;
      const std::int64_t id = work.front();
      work.pop_front();
      auto entry = entries.find(id);
      if (entry == entries.end()) continue;
      entry->second.queued = false;
      Copy(self, lock, id);
    }
  }
};

TextureRegistrar::TextureRegistrar() : _state(std::make_shared<State>()) {
  _state->worker = std::thread([state = _state] { state->Run(state); });
}

TextureRegistrar::~TextureRegistrar() {
  {
    std::lock_guard lock(_state->mutex);
    _state->stopping = true;
  }
  _state->wake.notify_all();
  _state->worker.join();
  // No queued start of the tick runs after this; the tick goes with the registrar.
  _state->queue.Close();
  delete _state->ticker;
  _state->ticker = nullptr;
}

std::int64_t TextureRegistrar::RegisterTexture(PixelBufferTexture* texture) {
  if (texture == nullptr) return -1;
  std::lock_guard lock(_state->mutex);
  const std::int64_t id = _state->nextId++;
  _state->entries[id].texture = texture;
  return id;
}

bool TextureRegistrar::MarkTextureFrameAvailable(std::int64_t texture_id) {
  {
    std::lock_guard lock(_state->mutex);
    const auto entry = _state->entries.find(texture_id);
    if (entry == _state->entries.end() || entry->second.unregistering) return false;
    if (!_state->Listened(texture_id)) return true;  // nobody paints it: not copied
    if (entry->second.queued) return true;           // coalesced with the copy already waiting
    entry->second.queued = true;
    _state->work.push_back(texture_id);
  }
  _state->wake.notify_one();
  return true;
}

void TextureRegistrar::UnregisterTexture(std::int64_t texture_id, std::function<void()> callback) {
  std::lock_guard lock(_state->mutex);
  const auto entry = _state->entries.find(texture_id);
  if (entry == _state->entries.end()) {
    if (callback) _state->queue.Post(std::move(callback));
    return;
  }
  if (entry->second.unregistering) {
    // A second unregistration of the same texture completes together with the first.
    auto first = std::move(entry->second.unregistered);
    entry->second.unregistered = [first = std::move(first), callback = std::move(callback)] {
      if (first) first();
      if (callback) callback();
    };
    return;
  }
  entry->second.unregistered = std::move(callback);
  entry->second.unregistering = true;
  if (entry->second.copying == 0) _state->FinishUnregistration(entry);
}

bool TextureRegistrar::CopyTextureFrame(std::int64_t texture_id) {
  std::unique_lock lock(_state->mutex);
  return _state->Copy(_state, lock, texture_id);
}

std::size_t TextureRegistrar::FrameListenerCount(std::int64_t texture_id) const {
  std::lock_guard lock(_state->mutex);
  const auto found = _state->listening.find(texture_id);
  return found == _state->listening.end() ? 0 : found->second;
}

QImage TextureRegistrar::LatestFrame(std::int64_t texture_id) const {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(_state->mutex);
    const auto entry = _state->entries.find(texture_id);
    if (entry == _state->entries.end() || entry->second.unregistering) return QImage();
    slot = entry->second.slot;
  }
  // Waits for a copy in progress; the handle taken keeps the pixels from being overwritten.
  std::lock_guard pixels(slot->mutex);
  return slot->image;
}

bool TextureRegistrar::CopyLatestFrame(std::int64_t texture_id, std::vector<std::uint8_t>& pixels,
                                       std::size_t& width, std::size_t& height,
                                       PixelFormat& format) const {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(_state->mutex);
    const auto entry = _state->entries.find(texture_id);
    if (entry == _state->entries.end() || entry->second.unregistering) return false;
    slot = entry->second.slot;
  }
  // Read whole under the slot's lock, which every copy into the image holds: the caller gets no
  // handle whose release only Qt would see.
  std::lock_guard lock(slot->mutex);
  const QImage& image = slot->image;
  if (image.isNull()) return false;
  width = static_cast<std::size_t>(image.width());
  height = static_cast<std::size_t>(image.height());
  format = FrameFormat(image.format());
  const std::size_t rowBytes = width * 4;
  pixels.resize(rowBytes * height);
  for (std::size_t row = 0; row < height; ++row) {
    std::memcpy(pixels.data() + row * rowBytes, image.constScanLine(static_cast<int>(row)),
                rowBytes);
  }
  return true;
}

std::uint64_t TextureRegistrar::AddFrameListener(std::int64_t texture_id,
                                                 std::function<void()> listener) {
  std::lock_guard lock(_state->mutex);
  const std::uint64_t token = _state->nextListener++;
  _state->listeners[token] = Listener{texture_id, std::move(listener)};
  ++_state->listening[texture_id];
  return token;
}

void TextureRegistrar::RemoveFrameListener(std::uint64_t token) {
  std::lock_guard lock(_state->mutex);
  const auto listener = _state->listeners.find(token);
  if (listener == _state->listeners.end()) return;
  const auto count = _state->listening.find(listener->second.textureId);
  if (count != _state->listening.end() && --count->second == 0) _state->listening.erase(count);
  _state->listeners.erase(listener);
}

void TextureRegistrar::SetRequestedSize(std::int64_t texture_id, std::size_t width,
                                        std::size_t height) {
  std::lock_guard lock(_state->mutex);
  const auto entry = _state->entries.find(texture_id);
  if (entry == _state->entries.end()) return;
  entry->second.requestedWidth = width;
  entry->second.requestedHeight = height;
}

}  // namespace engine
