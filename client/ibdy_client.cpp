/*
 * Joins one streaming player to the owner's sink. connect builds a player whose data source
 * reports to this object and which renders into it; touch, level and quality operations then fetch
 * the source through dataSource() and quietly return while there is none. In the other direction,
 * SDK threads enter the callbacks, which turn connection status, rotation, clipboard JSON and
 * frames into sink calls. The two directions share _sink, an atomic pointer loaded anew for each
 * notification.
 */
#include "ibdy_client.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "port_text.h"
#include "quality_levels.h"

namespace lumo_client {

namespace {

constexpr const char* kLogTag = "baiduyun_client";

const char* orEmpty(const char* text) { return text ? text : ""; }

// trunc(position ÷ canvas × video) in single precision, as the player expects it.
int scaleToVideo(std::int32_t position, std::uint16_t canvas, int video) {
  // Position 360 on a canvas of 720 with a video of 1080 gives 0.5 × 1080 = 540. The canvas must
  // not be zero; sendTouch checks that.
  float scaled = std::trunc(static_cast<float>(position) / static_cast<float>(canvas) *
                            static_cast<float>(video));
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  // Converting a float outside int's range is undefined, so the clamp comes before the cast.
  return static_cast<int>(std::clamp(scaled, -kLimit, kLimit));
}

// Keeps the frame buffer locked for the scope, also when the sink throws.
class FrameBufferLock {
 public:
  explicit FrameBufferLock(VideoDisplayWinBase& display) : _display(display) {
    _display.lockFrameBuffer();
  }
  ~FrameBufferLock() { _display.unlockFrameBuffer(); }
  // A copy would unlock the same buffer a second time.
  FrameBufferLock(const FrameBufferLock&) = delete;
  FrameBufferLock& operator=(const FrameBufferLock&) = delete;

 private:
  VideoDisplayWinBase& _display;
};

}  // namespace

IBdyClient::~IBdyClient() {
  // The player's threads end before the display base they render into goes away.
  stopPlayer();
  // Members are destroyed in reverse order, so without this reset _sink would be gone before
  // _player.
  _player.reset();
}

void IBdyClient::connect(const char* token, const char* url, const char* port, const char* podId,
                         int width, int height, int bitrate, int fps) {
  stopPlayer();
  _player = std::make_shared<ZorvPlayer>();
  _player->enableHWaccel();
  std::uint16_t portNumber = portFromText(port);
  std::uint32_t id = ZorvRuntime::getInstance()->obtainID();
  auto source = std::make_shared<ZorvDataSource>(id, this);
  source->setLoginParams(orEmpty(url), portNumber, 0, orEmpty(token), orEmpty(podId), 0);
  source->setBusinessType(1);
  source->setPlayParams("", 2, width, height, 20, 15, bitrate, 80, 1, 6, 1, 1, 0);
  _player->setDataSource(source);
  _player->setDisplay(this);
  // The bitrate went into setPlayParams above; this call passes 0 in that position and carries the
  // fps.
  _player->getDataSource()->setVideoLevel(0, width, height, 1, 0, fps);
  _player->getDataSource()->screenCast(1);
  // Started only after the source and the display are attached.
  _player->start();
  setDstFormat(-1, width, height, 0);
  // The player keeps the data source; this reference goes with the scope.
}

void IBdyClient::stopPlayer() {
  if (_player) _player->stop();
}

std::shared_ptr<ZorvDataSource> IBdyClient::dataSource() const {
  return _player ? _player->getDataSource() : nullptr;
}

void IBdyClient::sendTouch(std::uint8_t action, std::int32_t x, std::int32_t y,
                           std::uint16_t canvasWidth, std::uint16_t canvasHeight) {
  auto source = dataSource();
  if (!source || canvasWidth == 0 || canvasHeight == 0) return;
  int videoX = -1, videoY = -1;
  // Only an up (1) keeps (-1, -1); other actions are scaled by the current video size.
  if (action != 1) {
    videoX = scaleToVideo(x, canvasWidth, videoWidth());
    videoY = scaleToVideo(y, canvasHeight, videoHeight());
  }
  float pressure = 0.0f;
  source->sendTouchEvent(action, 1, &videoX, &videoY, &pressure);
}

void IBdyClient::sendStreamLevel(int width, int height, int bitrate, int fps) {
  auto source = dataSource();
  if (!source) return;
  __zorv_log_write(ZORV_LOG_INFO, kLogTag, "%s width = %d,height=%d.",
                   "IBdyClient::sendStreamLevel", width, height);
  setDstFormat(-1, width, height, 0);
  source->setVideoLevel(0, width, height, 0, bitrate, fps);
}

void IBdyClient::setQuality(int level) {
  auto source = dataSource();
  auto quality = streamingQuality(level);
  if (!source || !quality) return;
  setDstFormat(-1, quality->width, quality->height, 0);
  // Here sdkLevel selects the quality, with bitrate 0 and 16 fps; sendStreamLevel does the
  // reverse, passing level 0 with an explicit bitrate.
  source->setVideoLevel(0, quality->width, quality->height, quality->sdkLevel, 0, 16);
}

void IBdyClient::onReconnecting(int attempt, int errorCode) {
  __zorv_log_write(ZORV_LOG_INFO, kLogTag, "%s nthTime = %d,errcode=%d",
                   "IBdyClient::onReconnecting", attempt, errorCode);
  sendEvent(1, errorCode);
}

void IBdyClient::onConnected(std::uint32_t) { sendEvent(0, 0); }

void IBdyClient::onDisconnected(int errorCode, const char* message) {
  __zorv_log_write(ZORV_LOG_INFO, kLogTag, "%s errcode = %d,errmsg=%s",
                   "IBdyClient::onDisconnected", errorCode, orEmpty(message));
  sendEvent(2, errorCode);
}

void IBdyClient::onScreenRotation(int rotation) {
  if (BrixExternalSink* sink = _sink.load()) sink->onRotation(rotation);
}

void IBdyClient::onClipboardData(const char* json) {
  // Loaded once, so the null test and the call below use the same pointer even if setSink runs in
  // between.
  BrixExternalSink* sink = _sink.load();
  if (!sink || !json) return;
  // With exceptions off, malformed text yields a discarded value, which the is_object test
  // rejects. {"content":"hi"} delivers "hi"; a missing, non-string or empty content delivers
  // nothing.
  auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return;
  auto content = parsed.find("content");
  if (content == parsed.end() || !content->is_string()) return;
  const auto& text = content->get_ref<const std::string&>();
  if (!text.empty()) sink->onClipboardText(text.c_str());
}

void IBdyClient::onFrameReady() {
  if (!frameBuffer() || videoWidth() == 0 || videoHeight() == 0) return;
  // Held until the sink returns, so a slow onVideoFrame keeps the frame buffer locked for that
  // long.
  FrameBufferLock lock(*this);
  BrixExternalSink* sink = _sink.load();
  if (!sink) return;
  // Read under the lock: the buffer and its size belong to one converted frame.
  sink->onVideoFrame(frameBuffer(), frameWidth(), frameHeight());
}

// Kinds sent here are 0 connected, 1 reconnecting and 2 disconnected. The pair lives on the stack,
// so its pointer is valid only during onEvent.
void IBdyClient::sendEvent(std::int32_t kind, std::int32_t code) {
  const std::int32_t event[2] = {kind, code};
  if (BrixExternalSink* sink = _sink.load()) sink->onEvent(event);
}

}  // namespace lumo_client
