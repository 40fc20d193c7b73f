/*
 * Runs one pod session across three threads: the owner's calls become JSON messages on the link,
 * the link's callbacks turn pod messages into sink calls, and the pacer's ticks draw frames from
 * the screen model. Frames need both a completed login and streaming switched on; these two flags,
 * the frame size and the display mode are shared under one mutex. Sink calls are made with that
 * mutex released, so a sink may call methods that take it.
 */
#include "brix_client.h"

#include <string>

#include "brix_address.h"
#include "brix_log.h"
#include "phone_screen.h"

namespace brix {

namespace {

// Bounds the frame buffer: at 4 bytes a pixel, 4096 × 4096 takes 64 MiB.
constexpr std::int32_t kMaxSide = 4096;

bool validSize(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Building a std::string from a null pointer is undefined, so null arguments become empty text
// here.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

}  // namespace

// The pacer and the link call back into this object. They are declared last, so the state they use
// is built before them and destroyed after them.
BrixClient::BrixClient() : _pacer([this] { produceFrame(); }), _link(*this) {}

BrixClient::~BrixClient() {
  // Both threads end here; after that nothing can call the sink.
  _pacer.stop();
  _link.close();
}

void BrixClient::connect(const char* token, const char* address, const char* podId,
                         std::int32_t width, std::int32_t height, std::int32_t bitrate,
                         std::int32_t fps, std::int32_t flag) {
  // The previous session ends before any state is reset; otherwise its late callbacks could set
  // _linkReady again for a pod that is being left.
  _link.close();
  std::string pod = text(podId);
  {
    std::lock_guard lock(_mutex);
    _linkReady = false;
    // A size outside 1..4096 is ignored and the previous one stays, so a first connect with 0 × 0
    // draws at 288 × 512.
    if (validSize(width, height)) {
      _width = width;
      _height = height;
    }
    // With _linkReady false this holds frames back until onLinkReady runs, although the pacer is
    // started below.
    updatePacerLocked();
  }
  _pacer.setRate(fps);
  _pacer.start();
  // The id stands in for the pod's name until the welcome message supplies the real one.
  _screen.setPod(pod, pod);

  auto parsed = parsePodAddress(text(address));
  logLine("connect pod " + pod + " at " + text(address) + " " + std::to_string(width) + "x" +
          std::to_string(height) + " " + std::to_string(bitrate) + " bit/s " + std::to_string(fps) +
          " fps");
  // The login message doubles as call 0: its args carry connect's parameters in the same op and
  // args form that forward uses.
  podsim::Json hello = {{"type", podsim::wire::kHello},
                        {"client", "brix_client_dll"},
                        {"podId", pod},
                        {"token", text(token)},
                        {"op", 0},
                        {"args",
                         {{"token", text(token)},
                          {"address", text(address)},
                          {"podId", pod},
                          {"width", width},
                          {"height", height},
                          {"bitrate", bitrate},
                          {"fps", fps},
                          {"flag", flag}}}};
  // A bad address gets no host, so the link reports it as unreachable on its own thread.
  _link.open(parsed ? parsed->host : std::string(), parsed ? parsed->port : 0, std::move(hello));
}

void BrixClient::disconnect() {
  // The link goes first, so no login can complete and turn frames on again while the pacer is
  // stopping.
  _link.close();
  // A frame being drawn is waited for: no frame reaches the sink once this returns. The next
  // connect starts the pacer again.
  _pacer.stop();
  std::lock_guard lock(_mutex);
  _linkReady = false;
  updatePacerLocked();
}

// Atomic rather than guarded by _mutex, because the link and decoder threads load the pointer
// right before calling it.
void BrixClient::setSink(IBrixClientSink* sink) { _sink.store(sink); }

void BrixClient::sendTouchEvent(std::uint8_t action, std::int32_t x, std::int32_t y,
                                std::uint16_t canvasWidth, std::uint16_t canvasHeight) {
  // The touch also goes to the local screen model, so drawn frames can reflect it without an
  // answer from the pod.
  _screen.touch(x, y, canvasWidth, canvasHeight);
  forward(3, {{"action", action},
              {"x", x},
              {"y", y},
              {"canvasWidth", canvasWidth},
              {"canvasHeight", canvasHeight}});
}

void BrixClient::sendKeyEvent(std::int32_t action, std::int32_t keyCode, std::int32_t meta) {
  forward(4, {{"action", action}, {"keyCode", keyCode}, {"meta", meta}});
}

void BrixClient::sendInputString(const char* value, bool viaClipboard) {
  _screen.setTypedText(text(value));
  forward(5, {{"text", text(value)}, {"flag", viaClipboard}});
}

void BrixClient::sendAuxiliary(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  forward(6, {{"values", {a, b, c, d}}});
}

void BrixClient::sendPicture(const std::uint8_t* bytes, std::int32_t length) {
  // A null pointer or a length of zero or less sends an empty picture, while args still report the
  // length as given.
  std::size_t size = bytes && length > 0 ? static_cast<std::size_t>(length) : 0;
  // Built here rather than through forward, since the encoded picture sits beside args and not
  // inside them.
  podsim::Json message = {{"type", podsim::wire::kCall}, {"op", 7}, {"args", {{"length", length}}}};
  message["picture"] = podsim::base64Encode({bytes, size});
  _link.send(message);
}

void BrixClient::setStreamLevel(std::int32_t width, std::int32_t height, std::int32_t bitrate,
                                std::int32_t fps) {
  {
    std::lock_guard lock(_mutex);
    if (validSize(width, height)) {
      _width = width;
      _height = height;
    }
  }
  _pacer.setRate(fps);
  forward(8, {{"width", width}, {"height", height}, {"bitrate", bitrate}, {"fps", fps}});
}

void BrixClient::setControlMode(bool on) { forward(9, {{"on", on}}); }

void BrixClient::setStreaming(bool on) {
  {
    std::lock_guard lock(_mutex);
    _streaming = on;
    updatePacerLocked();
  }
  forward(10, {{"on", on}});
}

void BrixClient::setAuxOptionA(std::int32_t value) { forward(11, {{"value", value}}); }

void BrixClient::setAuxOptionB(std::int32_t value) { forward(12, {{"value", value}}); }

void BrixClient::getDisplayMode(std::int32_t* mode) {
  if (!mode) return;
  std::lock_guard lock(_mutex);
  *mode = _displayMode;
}

void BrixClient::onLinkReady(const podsim::Json& welcome) {
  if (auto pod = podsim::welcomePod(welcome)) {
    _screen.setPod(pod->id, pod->name);
    std::lock_guard lock(_mutex);
    _displayMode = pod->displayMode;
  }
  // The connected event goes out before _linkReady is set, so the sink hears of the login ahead of
  // the session's first frame.
  logLine("logged in");
  emitEvent(kBrixConnected.kind, kBrixConnected.code);
  std::lock_guard lock(_mutex);
  _linkReady = true;
  updatePacerLocked();
}

void BrixClient::onLinkRefused(const std::string& reason) {
  logLine("login refused: " + reason);
  emitEvent(kBrixLoginRefused.kind, kBrixLoginRefused.code);
}

// Frames are switched off before the sink is told. A lost link gives two events, {1, 1} then {2,
// 2}; any other failure gives just {2, 4}.
void BrixClient::onLinkDown(podsim::LinkFailure failure) {
  {
    std::lock_guard lock(_mutex);
    _linkReady = false;
    updatePacerLocked();
  }
  if (failure == podsim::LinkFailure::Lost) {
    logLine("link lost");
    emitEvent(kBrixLinkLost.kind, kBrixLinkLost.code);
    emitEvent(kBrixDisconnected.kind, kBrixDisconnected.code);
  } else {
    logLine("pod unreachable");
    emitEvent(kBrixUnreachable.kind, kBrixUnreachable.code);
  }
}

void BrixClient::onLinkCommand(const podsim::Json& command) {
  auto type = podsim::stringMember(command, "type");
  // Loaded once, so the null checks and the calls below use the same pointer even if setSink runs
  // meanwhile.
  IBrixClientSink* sink = _sink.load();
  if (type == podsim::wire::kClipboard) {
    auto value = podsim::stringMember(command, "text");
    if (!value) value = podsim::stringMember(command, "payload");
    // The sink reads up to the first NUL, so text with an embedded NUL ends there.
    if (value && sink) sink->onClipboardText(value->c_str());
  } else if (type == podsim::wire::kRotation) {
    if (auto value = podsim::int32Member(command, "value")) {
      const podsim::RotationParts parts = podsim::rotationParts(command);
      // Turning the drawn screen and telling the sink are decided separately, so one command may
      // do either, both or neither.
      if (parts.turnsScreen) _screen.setRotation(*value);
      if (parts.reported && sink) sink->onRotation(*value);
    }
  } else if (type == podsim::wire::kEvent) {
    auto kind = podsim::int32Member(command, "kind");
    auto code = podsim::int32Member(command, "code");
    if (kind && code) emitEvent(*kind, *code);
  }
}

// op is the method's number in IBrixClient, for example 3 for a touch and 10 for streaming, and
// must stay in step with it.
void BrixClient::forward(int op, podsim::Json args) {
  _link.send({{"type", podsim::wire::kCall}, {"op", op}, {"args", std::move(args)}});
}

void BrixClient::emitEvent(std::int32_t kind, std::int32_t code) {
  const std::int32_t event[2] = {kind, code};
  if (IBrixClientSink* sink = _sink.load()) sink->onEvent(event);
}

// Call this after every change to either flag, or the pacer keeps its old state.
void BrixClient::updatePacerLocked() { _pacer.setRunning(_linkReady && _streaming); }

void BrixClient::produceFrame() {
  std::int32_t width, height;
  {
    // The flags are checked again because they may have changed since the tick began. The size is
    // copied so that drawing and the sink call run unlocked and agree on one width and height.
    std::lock_guard lock(_mutex);
    if (!_linkReady || !_streaming) return;
    width = _width;
    height = _height;
  }
  podsim::renderPhoneFrame(_screen, _frame, width, height);
  if (IBrixClientSink* sink = _sink.load()) sink->onVideoFrame(_frame.data(), width, height);
}

}  // namespace brix
