#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brix_external_sink.h"
#include "engine/textures/pixel_buffer_texture.h"
#include "sessions/pod_record.h"

class IUniBrixClient;
class SessionHost;
class SessionWindow;

// One cloud phone that the runner shows: it owns the phone's client and is that client's sink.
// While previewing, each 288 × 512 frame is published to the UI application as a pixel-buffer
// texture; while controlled, frames go to the phone's control window. It reports the connection
// state ("ConnectionChanged") and puts the phone's clipboard text on the desktop's clipboard.
//
// A preview frame is copied once, as the decoder delivered it (BGRA), straight from the
// decoder's buffer into the engine's image, on the frame thread: the session keeps no pixels of
// its own. While no view shows the texture, the frame is not copied at all, and the engine's
// image (if any) is an older picture than the phone's; the session knows which it is.
//
// Threads: the sink operations run on the vendor libraries' threads, and so does the texture
// callback (the engine's copy is asked for there); everything else on the main thread. `_mutex`
// guards the pixel-buffer descriptor, the preview frame's size, the preview flag, the window
// link and the texts.
//
// Held by the pod registry through shared ownership. The registry unregisters the texture,
// deletes the client, and releases the session once the engine has let go of the texture.
class brix_item final : public BrixExternalSink, public std::enable_shared_from_this<brix_item> {
 public:
  // Registers the preview texture with the host's texture registrar. No client yet.
  brix_item(SessionHost& host, const PodRecord& record);
  ~brix_item();
  brix_item(const brix_item&) = delete;
  brix_item& operator=(const brix_item&) = delete;

  // Creates the client when there is none, becomes its sink and connects at preview quality.
  void Connect();
  // Takes over code, name (retitling its control window) and controllable. The session goes on
  // with the pod and the connection it runs on: a record may carry connection data newer than
  // the session's own (a kept session resumes on the data it was made with), and connecting
  // again would drop the stream of an open control window back to preview quality.
  void Update(const PodRecord& record);
  // Takes the phone's name over (its events and screenshots carry it), retitling its control
  // window when it has one.
  void Rename(const std::string& name);
  // Unregisters the texture; `released` runs on the main thread once the engine will not read
  // the session's pixels again.
  void UnregisterTexture(std::function<void()> released);
  // Deletes the client (no sink call follows) and marks the session discarded: what its
  // callbacks queued for the main thread before is dropped. Main thread.
  void DeleteClient();
  bool discarded() const { return _discarded.load(); }

  IUniBrixClient* client() const { return _client.load(); }
  std::string supplier_code() const { return _supplierCode; }
  std::string id() const;
  std::string code() const;
  std::string name() const;
  bool controllable() const;
  std::int64_t texture_id() const { return _textureId; }
  std::int32_t display_mode() const { return _displayMode.load(); }
  std::int32_t rotation() const { return _rotation.load(); }

  // Preview: frames go to the texture; otherwise to the control window.
  bool preview_mode() const;
  void SetPreviewMode(bool preview);
  // The next frame reports "ConnectionChanged" with status 2 again. The stream is paused or
  // resumed: the engine's picture is older than the phone's until a frame is painted.
  void ClearFirstFrameSeen() {
    _firstFrameSeen = false;
    _previewPainted = false;
  }
  // A screenshot is taken of the next full-size preview frame.
  void RequestScreenshot() { _screenshotPending = true; }
  bool screenshot_pending() const { return _screenshotPending.load(); }

  // The link to the phone's control window; the registry clears it before either side goes.
  void LinkController(SessionWindow* controller);
  void UnlinkController();
  SessionWindow* controller() const;

  // A copy of the last 288 × 512 (or 512 × 288) preview frame as delivered (BGRA), taken from
  // the texture's image; false unless the last frame that arrived was painted there (while
  // nobody shows the phone, that image is an older picture). Main thread.
  bool CopyLastPreviewFrame(std::vector<std::uint8_t>& pixels, int& width, int& height) const;
  // A preview frame has arrived, painted or not.
  bool HasPreviewFrame() const;
  // The last frame that arrived was a preview frame painted for a view: the texture's image is
  // the phone's current picture.
  bool PreviewPainted() const { return _previewPainted.load(); }
  // Frames the vendor library has handed to this session, each counted once handled: a later
  // count proves that frames went through since an earlier one.
  std::uint64_t frames_handled() const { return _framesHandled.load(); }

  // BrixExternalSink, on the vendor libraries' threads. Nothing raised leaves them.
  void onVideoFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height) override;
  void onClipboardText(const char* text) override;
  void onEvent(const std::int32_t* event) override;
  void onRotation(std::int32_t rotation) override;
  void onReserved() override {}

 private:
  struct Texts {
    std::string id;
    std::string code;
    std::string name;
  };

  Texts texts() const;
  void ConnectClient();
  void HandleFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height);
  void PublishPreviewFrame(std::unique_lock<std::mutex>& lock, const std::uint8_t* pixels,
                           std::int32_t width, std::int32_t height);
  // Under the lock.
  void FollowOrientation(SessionWindow* controller, std::int32_t width, std::int32_t height);
  // Main thread.
  void ReturnToPreviewLevel();
  // Frame threads never call the client: the client is deleted on the main thread, which waits
  // for the frame thread to leave the sink, so a call from there could meet a client halfway
  // through its destruction. The call is queued to the main thread instead (after everything
  // this thread did before, an order the framework thread's queue names for ThreadSanitizer) and
  // made there while the session still has its client; once the session is discarded it is
  // dropped.
  void CallClientOnMainThread(std::function<void(brix_item&, IUniBrixClient&)> call);
  const engine::PixelBuffer* CopyPixelBuffer();
  static void ReleasePixelBuffer(void* session);

  SessionHost& _host;
  std::atomic<IUniBrixClient*> _client{nullptr};
  std::atomic<bool> _firstFrameSeen{false};
  std::atomic<bool> _screenshotPending{false};
  std::atomic<bool> _discarded{false};
  std::atomic<bool> _previewPainted{false};
  std::atomic<std::uint64_t> _framesHandled{0};
  std::atomic<std::int32_t> _displayMode{2};
  std::atomic<std::int32_t> _rotation{0};

  const std::string _supplierCode;
  // Main thread only.
  std::string _podId;
  std::string _connectUrl;
  std::string _connectPort;
  std::string _connectToken;

  mutable std::mutex _mutex;  // guards what follows
  Texts _texts;
  bool _controllable;
  bool _previewMode = true;
  SessionWindow* _controller = nullptr;
  bool _landscapeFrames = false;  // control mode: the frames arriving are wider than tall
  std::int32_t _lastPreviewWidth = 0;
  std::int32_t _lastPreviewHeight = 0;
  engine::PixelBuffer _pixelBuffer;  // the decoder's frame, only while it is being copied

  engine::PixelBufferTexture _texture;
  std::int64_t _textureId = -1;
};
