/*
 * Runs a data source's streaming session. Settings are collected under a mutex, start() packs them
 * into the hello message for the link, and link events then switch the pacer on and off. Each
 * pacer tick runs produceFrame(), which draws the screen model into the display's buffer. Frames
 * flow only while the link is ready, the cast mode is not 0 and a display is set;
 * updatePacerLocked() keeps that rule, and the code releases the buffer when it stops holding.
 */
#include "zorv_stream_engine.h"

#include "display_feed.h"
#include "phone_screen.h"
#include "zorv_runtime.h"

namespace zorv_detail {

namespace {

constexpr const char* kTag = "zorvplay";
constexpr int kMaxSide = 4096;

// Callers ignore a size outside 1 to 4096 per side and keep the one they had.
bool validSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

podsim::PodLinkOptions linkOptions() {
  podsim::PodLinkOptions options;
  options.reconnectAttempts = podsim::kPlayerReconnectAttempts;
  options.reconnectDelay = podsim::kReconnectDelay;
  return options;
}

}  // namespace

StreamEngine::StreamEngine(std::uint32_t id, ZorvDataSourceListener* listener)
    : _id(id),
      _listener(listener),
      _pacer([this] { produceFrame(); }),
      _link(*this, linkOptions()) {}

// Link and pacer both call back into this object, so they are stopped while its members still
// exist.
StreamEngine::~StreamEngine() { stop(); }

void StreamEngine::setLoginParams(std::string host, std::uint16_t port, int transport,
                                  std::string token, std::string podId, int reserved) {
  std::lock_guard lock(_mutex);
  _host = std::move(host);
  _port = port;
  _transport = transport;
  _token = std::move(token);
  _podId = std::move(podId);
  _loginReserved = reserved;
}

void StreamEngine::setBusinessType(int type) {
  std::lock_guard lock(_mutex);
  _businessType = type;
}

void StreamEngine::setPlayParams(podsim::Json params, int width, int height, int fps) {
  {
    std::lock_guard lock(_mutex);
    _playParams = std::move(params);
    // Params are stored even when the size is not usable; width and height then stay as they were.
    if (validSize(width, height)) {
      _width = width;
      _height = height;
    }
  }
  if (fps > 0) _pacer.setRate(fps);
}

void StreamEngine::setVideoLevel(int stream, int width, int height, int level, int bitrate,
                                 int fps) {
  podsim::Json args = {{"stream", stream}, {"width", width},     {"height", height},
                       {"level", level},   {"bitrate", bitrate}, {"fps", fps}};
  {
    std::lock_guard lock(_mutex);
    // Copied rather than moved: the same arguments are forwarded below, and the stored ones go
    // into the next hello.
    _videoLevel = args;
    if (validSize(width, height)) {
      _width = width;
      _height = height;
    }
  }
  if (fps > 0) _pacer.setRate(fps);
  forward("setVideoLevel", std::move(args));
}

void StreamEngine::screenCast(int mode) {
  {
    std::lock_guard lock(_mutex);
    _castMode = mode;
    // Mode 0 pauses the pacer and frees the display's frame; any other mode lets frames flow once
    // the link is ready.
    updatePacerLocked();
  }
  forward("screenCast", {{"mode", mode}});
}

void StreamEngine::start(VideoDisplayWinBase* display, bool hardwareAcceleration) {
  // Ends an earlier session first, since the display and the link are about to be set up anew.
  stop();
  podsim::Json hello;
  std::string host;
  std::uint16_t port;
  {
    std::lock_guard lock(_mutex);
    _display = display;
    host = _host;
    port = _port;
    // Built under the lock, so the hello is one consistent snapshot even if a setter runs at the
    // same time.
    hello = {{"type", podsim::wire::kHello},
             {"client", "zorvplay_u"},
             {"podId", _podId},
             {"token", _token},
             {"op", "start"},
             {"args",
              {{"host", _host},
               {"port", _port},
               {"transport", _transport},
               {"token", _token},
               {"podId", _podId},
               {"reserved", _loginReserved},
               {"businessType", _businessType},
               {"playParams", _playParams},
               {"videoLevel", _videoLevel},
               {"castMode", _castMode},
               {"hardwareAcceleration", hardwareAcceleration}}}};
  }
  // The id serves as the name too until the pod's welcome supplies both.
  _screen.setPod(hello["podId"].get<std::string>(), hello["podId"].get<std::string>());
  __zorv_log_write(ZORV_LOG_INFO, kTag, "source %u: connecting to %s:%u", _id, host.c_str(),
                   static_cast<unsigned>(port));
  // Started before the link opens, so the pacer is there when onLinkReady() sets it running; a
  // tick before that returns early in produceFrame().
  _pacer.start();
  _link.open(std::move(host), port, std::move(hello));
}

void StreamEngine::stop() {
  // The order matters. With the link closed, no event can set _linkReady again. The pacer is
  // stopped without holding _mutex, because produceFrame() takes it and waiting for that thread
  // under the lock could deadlock. _display is cleared last, since updatePacerLocked() needs it to
  // release the frame.
  _link.close();
  _pacer.stop();
  std::lock_guard lock(_mutex);
  _linkReady = false;
  updatePacerLocked();  // frees the display's frame: no frame is presented after the pacer's stop
  _display = nullptr;
}

void StreamEngine::forward(const char* op, podsim::Json args, const std::uint8_t* picture,
                           std::size_t pictureSize) {
  podsim::Json message = {{"type", podsim::wire::kCall}, {"op", op}, {"args", std::move(args)}};
  // The message is JSON, so the picture's bytes travel as base64 text.
  if (picture || pictureSize > 0) message["picture"] = podsim::base64Encode({picture, pictureSize});
  _link.send(message);
}

void StreamEngine::showTouch(int x, int y) {
  if (x < 0 || y < 0) return;  // a release carries no position
  int width, height;
  {
    std::lock_guard lock(_mutex);
    width = _width;
    height = _height;
  }
  // The stored size does not follow rotation, but touches come in decoded-video pixels, so the
  // size is oriented to the current rotation first.
  podsim::orientFrameSize(_screen.snapshot().rotation, width, height);
  _screen.touch(x, y, width, height);
}

void StreamEngine::showTypedText(std::string text) { _screen.setTypedText(std::move(text)); }

void StreamEngine::onLinkReady(const podsim::Json& welcome) {
  if (auto pod = podsim::welcomePod(welcome)) _screen.setPod(pod->id, pod->name);
  __zorv_log_write(ZORV_LOG_INFO, kTag, "source %u: connected", _id);
  if (_listener) _listener->onConnected(_id);
  // Comes after the listener call, so no frame is presented on this connection before
  // onConnected() has returned.
  setLinkReady(true);
}

void StreamEngine::onLinkRefused(const std::string& reason) {
  __zorv_log_write(ZORV_LOG_WARN, kTag, "source %u: login refused: %s", _id, reason.c_str());
  std::string message = "login refused: " + reason;
  if (_listener) _listener->onDisconnected(ZORV_ERR_LOGIN_REFUSED, message.c_str());
}

void StreamEngine::onLinkRetrying(int attempt, podsim::LinkFailure failure) {
  setLinkReady(false);
  int code = failure == podsim::LinkFailure::Lost ? ZORV_ERR_LINK_LOST : ZORV_ERR_UNREACHABLE;
  __zorv_log_write(ZORV_LOG_WARN, kTag, "source %u: reconnecting, attempt %d, error %d", _id,
                   attempt, code);
  if (_listener) _listener->onReconnecting(attempt, code);
}

void StreamEngine::onLinkDown(podsim::LinkFailure failure) {
  setLinkReady(false);
  bool lost = failure == podsim::LinkFailure::Lost;
  int code = lost ? ZORV_ERR_LINK_LOST : ZORV_ERR_UNREACHABLE;
  const char* message = lost ? "link lost" : "pod unreachable";
  __zorv_log_write(ZORV_LOG_WARN, kTag, "source %u: disconnected, error %d: %s", _id, code,
                   message);
  if (_listener) _listener->onDisconnected(code, message);
}

// Turns the pod's commands into listener calls. Without a listener a command is dropped whole, so
// a rotation does not reach the screen model either. Other types, and commands lacking the members
// they need, are ignored.
void StreamEngine::onLinkCommand(const podsim::Json& command) {
  if (!_listener) return;
  auto type = podsim::stringMember(command, "type");
  if (type == podsim::wire::kClipboard) {
    if (auto text = podsim::stringMember(command, "text")) {
      std::string json = podsim::encodeLine({{"content", *text}});
      // Drops the line terminator, so the listener gets bare JSON such as {"content":"hi"}.
      json.pop_back();
      _listener->onClipboardData(json.c_str());
    } else if (auto payload = podsim::stringMember(command, "payload")) {
      // Passed on as the pod sent it, well-formed or not.
      _listener->onClipboardData(payload->c_str());
    }
  } else if (type == podsim::wire::kRotation) {
    if (auto value = podsim::int32Member(command, "value")) {
      const podsim::RotationParts parts = podsim::rotationParts(command);
      // A rotation can turn the drawn screen, be reported to the listener, or both, so the two
      // parts are tested separately.
      if (parts.turnsScreen) _screen.setRotation(*value);
      if (parts.reported) _listener->onScreenRotation(*value);
    }
  } else if (type == podsim::wire::kEvent) {
    auto kind = podsim::int32Member(command, "kind");
    auto code = podsim::int32Member(command, "code");
    if (!kind || !code) return;
    // These events only notify the listener: _linkReady and the pacer stay as they are, so frames
    // go on after kind 2. Kinds other than 0, 1 and 2 do nothing.
    if (*kind == 0) _listener->onConnected(_id);
    if (*kind == 1) _listener->onReconnecting(1, *code);
    if (*kind == 2) _listener->onDisconnected(*code, "closed by the pod");
  }
}

void StreamEngine::setLinkReady(bool ready) {
  std::lock_guard lock(_mutex);
  _linkReady = ready;
  updatePacerLocked();
}

// Call with _mutex held, after changing _linkReady or _castMode.
void StreamEngine::updatePacerLocked() {
  const bool running = _linkReady && _castMode != 0 && _display != nullptr;
  _pacer.setRunning(running);
  // A frame being presented is freed by its render thread once the hook is done with it.
  if (!running && !_producing && _display != nullptr) DisplayFeed::release(*_display);
}

// Runs on the pacer's thread. It copies what it needs under the lock and draws without it, so
// setters and link events need not wait for a frame.
void StreamEngine::produceFrame() {
  int width, height;
  VideoDisplayWinBase* display;
  {
    std::lock_guard lock(_mutex);
    if (!_linkReady || _castMode == 0 || !_display) return;
    width = _width;
    height = _height;
    display = _display;
    // Hands the buffer's release to this thread. If screenCast(0) arrives during present(),
    // updatePacerLocked() sees the flag and leaves the buffer alone, and the check at the end of
    // this method frees it.
    _producing = true;
  }
  const podsim::PhoneFrame frame = podsim::takePhoneFrame(_screen, width, height);
  DisplayFeed::present(*display, frame.width, frame.height,
                       [&frame](std::uint8_t* bgra) { podsim::drawPhoneFrame(frame, bgra); });
  std::lock_guard lock(_mutex);
  _producing = false;
  // Paused or cut off while this frame was on its way: its buffer goes now.
  if (!_linkReady || _castMode == 0) DisplayFeed::release(*display);
}

}  // namespace zorv_detail
