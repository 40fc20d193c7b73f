#include "engine/textures/texture_registrar.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/messaging/gui_queue.h"

namespace engine {

namespace {

struct Entry {
  PixelBufferTexture* texture = nullptr;
  QImage latest;
  bool queued = false;   // waiting in the work queue
  bool copying = false;  // the texture thread is in the texture's callback
  bool unregistering = false;
  std::function<void()> unregistered;
  std::size_t requestedWidth = 0;
  std::size_t requestedHeight = 0;
};

struct Listener {
  std::int64_t textureId;
  std::function<void()> callback;
};

// Copies the frame the texture's owner hands over and releases it in every case, so an owner
// that locked its buffer in the callback always gets its lock back.
QImage CopyFrame(const PixelBuffer* frame) {
  if (frame == nullptr) return QImage();
  QImage image;
  const bool usable = frame->buffer != nullptr && frame->width > 0 && frame->height > 0 &&
                      frame->width <= TextureRegistrar::kMaxFrameSide &&
                      frame->height <= TextureRegistrar::kMaxFrameSide;
  if (usable) {
    image = QImage(static_cast<int>(frame->width), static_cast<int>(frame->height),
                   QImage::Format_RGBA8888);
    if (!image.isNull()) {
      const std::size_t rowBytes = frame->width * 4;
      for (std::size_t row = 0; row < frame->height; ++row) {
        std::memcpy(image.scanLine(static_cast<int>(row)), frame->buffer + row * rowBytes,
                    rowBytes);
      }
    }
  }
  if (frame->release_callback != nullptr) frame->release_callback(frame->release_context);
  return image;
}

}  // namespace

struct TextureRegistrar::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::map<std::int64_t, Entry> entries;
  std::deque<std::int64_t> work;
  std::set<std::int64_t> notifyPending;
  std::map<std::uint64_t, Listener> listeners;
  std::int64_t nextId = 1;
  std::uint64_t nextListener = 1;
  bool stopping = false;
  detail::GuiQueue queue;
  std::thread worker;

  // Under the lock.
  void FinishUnregistration(std::map<std::int64_t, Entry>::iterator entry) {
    auto callback = std::move(entry->second.unregistered);
    entries.erase(entry);
    if (callback) queue.Post(std::move(callback));
  }

  // Under the lock.
  void NotifyViews(const std::shared_ptr<State>& self, std::int64_t id) {
    if (!notifyPending.insert(id).second) return;
    queue.Post([self, id] {
      std::vector<std::function<void()>> callbacks;
      {
        std::lock_guard lock(self->mutex);
        self->notifyPending.erase(id);
        for (const auto& [token, listener] : self->listeners) {
          if (listener.textureId == id) callbacks.push_back(listener.callback);
        }
      }
      for (const auto& callback : callbacks) callback();
    });
  }

  void Run(const std::shared_ptr<State>& self) {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !work.empty(); });
      if (stopping) return;
      const std::int64_t id = work.front();
      work.pop_front();
      auto entry = entries.find(id);
      if (entry == entries.end() || entry->second.unregistering) continue;
      entry->second.queued = false;
      entry->second.copying = true;
      PixelBufferTexture* texture = entry->second.texture;
      const std::size_t width = entry->second.requestedWidth;
      const std::size_t height = entry->second.requestedHeight;

      // The owner's callback may block on its own lock; ours is not held meanwhile.
      lock.unlock();
      QImage image;
      try {
        image = CopyFrame(texture->CopyPixelBuffer(width, height));
      } catch (...) {
        // A failing owner callback costs this frame, never the texture thread.
      }
      lock.lock();

      entry = entries.find(id);  // still there: unregistration waits for `copying`
      entry->second.copying = false;
      if (entry->second.unregistering) {
        FinishUnregistration(entry);
      } else if (!image.isNull()) {
        entry->second.latest = std::move(image);
        NotifyViews(self, id);
      }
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
  _state->queue.Close();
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
    if (entry->second.queued) return true;  // coalesced with the copy already waiting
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
  if (!entry->second.copying) _state->FinishUnregistration(entry);
}

QImage TextureRegistrar::LatestFrame(std::int64_t texture_id) const {
  std::lock_guard lock(_state->mutex);
  const auto entry = _state->entries.find(texture_id);
  if (entry == _state->entries.end() || entry->second.unregistering) return QImage();
  return entry->second.latest;
}

std::uint64_t TextureRegistrar::AddFrameListener(std::int64_t texture_id,
                                                 std::function<void()> listener) {
  std::lock_guard lock(_state->mutex);
  const std::uint64_t token = _state->nextListener++;
  _state->listeners[token] = Listener{texture_id, std::move(listener)};
  return token;
}

void TextureRegistrar::RemoveFrameListener(std::uint64_t token) {
  std::lock_guard lock(_state->mutex);
  _state->listeners.erase(token);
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
