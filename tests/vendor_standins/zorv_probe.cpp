/*
 * Plays one phone through the SDK and records what the SDK reports. connect() builds a player and
 * a data source with this object as both listener and display, and the notifications then arrive
 * through the on... methods, which add them to `log`. onFrameReady() also copies the converted
 * picture under `_frameMutex`, from where lastFrame() reads it.
 */
#include "zorv_probe.h"

namespace vendor_test {

ZorvProbe::~ZorvProbe() {
  // The player goes first: its threads end before the display base is destroyed.
  _player.reset();
}

void ZorvProbe::connect(const std::string& token, const std::string& host, std::uint16_t port,
                        const std::string& podId, int width, int height, int bitrate, int fps) {
  _player = std::make_shared<ZorvPlayer>();  // the previous player is released, not stopped
  _player->enableHWaccel();
  std::uint32_t id = ZorvRuntime::getInstance()->obtainID();
  auto source = std::make_shared<ZorvDataSource>(id, this);
  source->setLoginParams(host.c_str(), port, 0, token.c_str(), podId.c_str(), 0);
  source->setBusinessType(1);
  source->setPlayParams("", 2, width, height, 20, 15, bitrate, 80, 1, 6, 1, 1, 0);
  _player->setDataSource(source);
  _player->setDisplay(this);
  _player->getDataSource()->setVideoLevel(0, width, height, 1, 0, fps);
  _player->getDataSource()->screenCast(1);
  _player->start();
  setDstFormat(-1, width, height, 0);
}

std::shared_ptr<ZorvDataSource> ZorvProbe::source() const {
  // Null until the first connect.
  return _player ? _player->getDataSource() : nullptr;
}

std::shared_ptr<ZorvPlayer> ZorvProbe::player() const { return _player; }

std::vector<std::uint8_t> ZorvProbe::lastFrame(int& width, int& height) const {
  std::lock_guard lock(_frameMutex);
  width = _lastWidth;
  height = _lastHeight;
  return _lastFrame;
}

void ZorvProbe::onReconnecting(int attempt, int errorCode) {
  log.add({"reconnecting", {attempt, errorCode}, {}});
}

void ZorvProbe::onConnected(std::uint32_t sourceId) { log.add({"connected", {sourceId}, {}}); }

void ZorvProbe::onDisconnected(int errorCode, const char* message) {
  // A null message is logged as an empty text, since a string cannot be built from null.
  log.add({"disconnected", {errorCode}, message ? message : ""});
}

void ZorvProbe::onScreenRotation(int rotation) { log.add({"rotation", {rotation}, {}}); }

void ZorvProbe::onClipboardData(const char* json) { log.add({"clipboard", {}, json}); }

void ZorvProbe::onFrameReady() {
  std::uint8_t* buffer = frameBuffer();
  int videoW = videoWidth(), videoH = videoHeight();
  // Without a buffer or a video size there is no picture to copy, and no frame is logged.
  if (!buffer || !videoW || !videoH) return;
  lockFrameBuffer();  // the SDK released it before calling
  int width = frameWidth(), height = frameHeight();
  {
    std::lock_guard lock(_frameMutex);
    // Asks for the buffer again now that the lock is held; the pointer read before it may have
    // been replaced since.
    _lastFrame.assign(frameBuffer(), frameBuffer() + static_cast<std::size_t>(width) * height * 4);
    _lastWidth = width;
    _lastHeight = height;
  }
  unlockFrameBuffer();
  // Logged after the copy, so a test that waited for this entry finds this picture or a newer one
  // in lastFrame().
  log.add({"frame", {videoW, videoH, width, height}, {}});
}

}  // namespace vendor_test
