#include "sessions/brix_item.h"

#include <spdlog/spdlog.h>

#include <QClipboard>
#include <QGuiApplication>

#include "engine/messaging/post_invoke.h"
#include "engine/textures/texture_registrar.h"
#include "lumo_client_dll.h"
#include "sessions/screenshot.h"
#include "sessions/session_host.h"
#include "sessions/session_window.h"
#include "sessions/stream_levels.h"
#include "ui_framework/thread_manager.h"

namespace {

constexpr std::size_t kPreviewBufferSize =
    static_cast<std::size_t>(kPreviewWidth) * kPreviewHeight * 4;

constexpr std::int32_t kStatusStreaming = 2;
constexpr std::int32_t kStatusFailed = -4;

// Event kinds of the client: the streaming stack's reconnecting and disconnected, and the
// vendor library's request to close the phone's window.
constexpr std::int32_t kEventReconnecting = 1;
constexpr std::int32_t kEventDisconnected = 2;
constexpr std::int32_t kEventCloseWindow = 5;
// A reconnecting event with a code from here on is the stream coming back.
constexpr std::int32_t kFirstRecoveryCode = 1000;

}  // namespace

brix_item::brix_item(SessionHost& host, const PodRecord& record)
    : _host(host),
      _supplierCode(record.subSupplierCode),
      _podId(record.podId),
      _connectUrl(record.connectUrl),
      _connectPort(record.connectPort),
      _connectToken(record.connectToken),
      _texts{record.id, record.code, record.name},
      _controllable(record.controllable),
      _texture([this](std::size_t, std::size_t) { return CopyPixelBuffer(); }) {
  if (engine::TextureRegistrar* textures = _host.texture_registrar()) {
    _textureId = textures->RegisterTexture(&_texture);
  }
}

brix_item::~brix_item() = default;

void brix_item::Connect() {
  if (_client.load() == nullptr) {
    IUniBrixClient* created = create_IUniBrixClient(_supplierCode.c_str());
    if (created == nullptr) return;
    _client = created;
  }
  ConnectClient();
}

void brix_item::ConnectClient() {
  IUniBrixClient* client = _client.load();
  client->setSink(this);
  client->connect(_connectToken.c_str(), _connectUrl.c_str(), _connectPort.c_str(), _podId.c_str(),
                  kPreviewWidth, kPreviewHeight, kPreviewBitrate, kPreviewFps, kConnectFlag);
}

void brix_item::Update(const PodRecord& record) {
  {
    std::lock_guard lock(_mutex);
    _texts.code = record.code;
    _controllable = record.controllable;
  }
  Rename(record.name);
}

void brix_item::Rename(const std::string& name) {
  SessionWindow* retitle = nullptr;
  {
    std::lock_guard lock(_mutex);
    if (_texts.name == name) return;
    _texts.name = name;
    // Its window shows the name from the start, also while it waits for its first frame.
    retitle = _controller;
  }
  // Main thread: the window cannot go while this runs.
  if (retitle != nullptr) retitle->SetTitleText(name);
}

void brix_item::UnregisterTexture(std::function<void()> released) {
  engine::TextureRegistrar* textures = _host.texture_registrar();
  if (textures == nullptr || _textureId < 0) {
    if (released) engine::PostInvoke(std::move(released));
    return;
  }
  textures->UnregisterTexture(_textureId, std::move(released));
}

void brix_item::DeleteClient() {
  _discarded = true;
  IUniBrixClient* client = _client.exchange(nullptr);
  if (client != nullptr) delete_IUniBrixClient(client);
}

brix_item::Texts brix_item::texts() const {
  std::lock_guard lock(_mutex);
  return _texts;
}

std::string brix_item::id() const { return texts().id; }
std::string brix_item::code() const { return texts().code; }
std::string brix_item::name() const { return texts().name; }

bool brix_item::controllable() const {
  std::lock_guard lock(_mutex);
  return _controllable;
}

bool brix_item::preview_mode() const {
  std::lock_guard lock(_mutex);
  return _previewMode;
}

void brix_item::SetPreviewMode(bool preview) {
  std::lock_guard lock(_mutex);
  _previewMode = preview;
}

void brix_item::LinkController(SessionWindow* controller) {
  std::lock_guard lock(_mutex);
  _controller = controller;
  _landscapeFrames = false;
}

void brix_item::UnlinkController() {
  std::lock_guard lock(_mutex);
  _controller = nullptr;
}

SessionWindow* brix_item::controller() const {
  std::lock_guard lock(_mutex);
  return _controller;
}

bool brix_item::CopyLastPreviewFrame(std::vector<std::uint8_t>& pixels, int& width,
                                     int& height) const {
  if (!HasPreviewFrame() || !PreviewPainted()) return false;
  engine::TextureRegistrar* textures = _host.texture_registrar();
  if (textures == nullptr) return false;
  // Not under the session's lock: the engine's copy takes its own lock before ours. The engine
  // copies under its lock, so the next preview frame may overwrite its image at once.
  std::size_t frameWidth = 0;
  std::size_t frameHeight = 0;
  engine::PixelFormat format = engine::PixelFormat::kRGBA8888;
  if (!textures->CopyLatestFrame(_textureId, pixels, frameWidth, frameHeight, format)) return false;
  // The engine keeps the decoder's BGRA bytes as they came; frames it never copied are gone.
  if (format != engine::PixelFormat::kBGRA8888) return false;
  width = static_cast<int>(frameWidth);
  height = static_cast<int>(frameHeight);
  return true;
}

bool brix_item::HasPreviewFrame() const {
  std::lock_guard lock(_mutex);
  return _lastPreviewWidth > 0 && _lastPreviewHeight > 0;
}

void brix_item::onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
  try {
    HandleFrame(pixels, width, height);
  } catch (const std::exception& error) {
    spdlog::error("frame of {} not handled: {}", id(), error.what());
  } catch (...) {
    spdlog::error("frame of {} not handled", id());
  }
  _framesHandled.fetch_add(1);
}

void brix_item::HandleFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;

  // Read before it is swapped: most frames find it set and write nothing.
  if (!_firstFrameSeen.load() && !_firstFrameSeen.exchange(true)) {
    // Asked on the main thread, ahead of the report below, which reaches the app through the
    // same queue: the mode is known before the app can open a window for the phone.
    CallClientOnMainThread([](brix_item& self, IUniBrixClient& client) {
      std::int32_t mode = self._displayMode.load();
      client.getDisplayMode(&mode);
      self._displayMode = mode;
    });
    const Texts now = texts();
    _host.NotifyConnectionState(now.id, now.code, now.name, kStatusStreaming, _textureId);
  }

  std::unique_lock lock(_mutex);
  if (_previewMode) {
    if (_screenshotPending && IsScreenshotFrameSize(width, height)) {
      const Texts now = _texts;
      _previewPainted = false;
      lock.unlock();
      // A passing failure leaves the request pending, so the next full-size frame is tried
      // instead; one that would only come back (a full disk, a folder that cannot be written)
      // ends it, and the user is told.
      TakeScreenshot(pixels, width, height, now.name, now.code);
      _screenshotPending = false;
      CallClientOnMainThread([](brix_item& self, IUniBrixClient&) { self.ReturnToPreviewLevel(); });
      return;
    }
    PublishPreviewFrame(lock, pixels, width, height);
    return;
  }
  // Controlled: the texture's image is no longer the phone's picture. The window may go only
  // after the link is cleared under this lock.
  _previewPainted = false;
  SessionWindow* controller = _controller;
  if (controller == nullptr) return;
  if (controller->screenshot_pending() && IsScreenshotFrameSize(width, height)) {
    const Texts now = _texts;
    lock.unlock();
    TakeScreenshot(pixels, width, height, now.name, now.code);
    lock.lock();
    controller = _controller;
    if (controller == nullptr) return;
    controller->ClearScreenshotPending();
    // The window's quality as it is when the call is made; none once the window is gone.
    CallClientOnMainThread([](brix_item& self, IUniBrixClient& client) {
      if (SessionWindow* window = self.controller()) client.setQuality(window->quality_index());
    });
  }
  FollowOrientation(controller, width, height);
  controller->StoreFrame(width, height, pixels);
}

void brix_item::PublishPreviewFrame(std::unique_lock<std::mutex>& lock, const std::uint8_t* pixels,
                                    std::int32_t width, std::int32_t height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (bytes != kPreviewBufferSize) {  // only 288 × 512 and 512 × 288 are previews
    _previewPainted = false;
    return;
  }
  _lastPreviewWidth = width;
  _lastPreviewHeight = height;
  engine::TextureRegistrar* textures = _host.texture_registrar();
  if (textures == nullptr) return;
  // The decoder's pixels live only during this call: the engine copies them now, on this thread,
  // through the texture callback, which takes the lock again until the copy is released (the
  // release clears the descriptor). Nobody paints the phone (no tile shows it): the engine calls
  // nothing and no pixel is touched.
  _pixelBuffer.buffer = pixels;
  _pixelBuffer.width = static_cast<std::size_t>(width);
  _pixelBuffer.height = static_cast<std::size_t>(height);
  _pixelBuffer.release_callback = &brix_item::ReleasePixelBuffer;
  _pixelBuffer.release_context = this;
  _pixelBuffer.format = engine::PixelFormat::kBGRA8888;
  lock.unlock();
  if (textures->CopyTextureFrame(_textureId)) {
    _previewPainted = true;
    return;
  }
  // Not copied: the texture's image (if any) is older than this frame, and the descriptor may
  // still point at the decoder's pixels.
  _previewPainted = false;
  lock.lock();
  _pixelBuffer.buffer = nullptr;
}

void brix_item::FollowOrientation(SessionWindow* controller, std::int32_t width,
                                  std::int32_t height) {
  // The window follows the frames between portrait and landscape; square frames change nothing.
  if (!_landscapeFrames && width > height) {
    _landscapeFrames = true;
    controller->PostFrameOrientation(width, height);
  } else if (_landscapeFrames && width < height) {
    _landscapeFrames = false;
    controller->PostFrameOrientation(width, height);
  }
}

void brix_item::ReturnToPreviewLevel() {
  if (IUniBrixClient* client = _client.load()) {
    client->sendStreamLevel(kPreviewWidth, kPreviewHeight, kPreviewBitrate, kPreviewFps);
  }
}

void brix_item::CallClientOnMainThread(std::function<void(brix_item&, IUniBrixClient&)> call) {
  ui_framework::ThreadManager::PostTask(ui_framework::kThreadUI,
                                        [weak = weak_from_this(), call = std::move(call)] {
                                          const std::shared_ptr<brix_item> self = weak.lock();
                                          if (!self || self->discarded()) return;
                                          if (IUniBrixClient* client = self->_client.load())
                                            call(*self, *client);
                                        });
}

const engine::PixelBuffer* brix_item::CopyPixelBuffer() {
  // Held until the engine has copied the pixels (ReleasePixelBuffer); none outside a delivery.
  _mutex.lock();
  if (_pixelBuffer.buffer == nullptr) {
    _mutex.unlock();
    return nullptr;
  }
  return &_pixelBuffer;
}

void brix_item::ReleasePixelBuffer(void* session) {
  auto* self = static_cast<brix_item*>(session);
  // Copied: the decoder's pixels are not pointed at past this delivery.
  self->_pixelBuffer.buffer = nullptr;
  self->_mutex.unlock();
}

void brix_item::onClipboardText(const char* text) {
  if (text == nullptr) return;
  // The desktop's clipboard belongs to the main thread.
  engine::PostInvoke([copied = QString::fromUtf8(text)] {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(copied);
  });
}

void brix_item::onEvent(const std::int32_t* event) {
  if (event == nullptr) return;
  const std::int32_t kind = event[0];
  const std::int32_t code = event[1];
  if (kind == kEventReconnecting && code >= kFirstRecoveryCode) {
    _firstFrameSeen = false;
    return;
  }
  if (kind == kEventReconnecting || kind == kEventDisconnected) {
    const Texts now = texts();
    _host.NotifyConnectionState(now.id, now.code, now.name, kStatusFailed, -1);
    return;
  }
  if (kind == kEventCloseWindow) {
    // The window closes as if the user closed it, before the loss is reported. Both on the
    // main thread, which must never be waited for here: it may be joining this very thread.
    ui_framework::ThreadManager::PostTask(ui_framework::kThreadUI, [weak = weak_from_this()] {
      const std::shared_ptr<brix_item> session = weak.lock();
      // A session discarded meanwhile (previews ended with reconnect, or cleared) has nothing
      // left to close or lose; it may live on only until the engine lets go of its texture.
      if (!session || session->discarded()) return;
      if (SessionWindow* controller = session->controller()) controller->close();
      const Texts now = session->texts();
      session->_host.NotifyConnectionState(now.id, now.code, now.name, kStatusFailed, -1);
    });
  }
}

void brix_item::onRotation(std::int32_t rotation) {
  _rotation = rotation;
  const std::int32_t mode = _displayMode.load();
  if (_client.load() == nullptr || (mode != 1 && mode != 2)) return;
  std::lock_guard lock(_mutex);
  if (_controller != nullptr) _controller->PostRemoteRotation(rotation);
}
