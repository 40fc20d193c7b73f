/*
 * Turns the C-style arguments of a stream's public calls into strings, JSON and byte counts, and
 * hands them to the StreamEngine that the source owns. Settings go to the engine's matching
 * setters, while input goes through forward() under the calling method's name, its arguments
 * packed as JSON. Touches and typed text also go to the engine's show methods first.
 */
#include "zorv_data_source.h"

#include <algorithm>
#include <cstring>

#include "zorv_stream_engine.h"

namespace {

constexpr int kMaxTouchPoints = 10;

// Null becomes an empty string, because constructing a std::string from a null pointer is
// undefined.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

}  // namespace

ZorvDataSource::ZorvDataSource(std::uint32_t id, ZorvDataSourceListener* listener)
    : _engine(std::make_unique<zorv_detail::StreamEngine>(id, listener)) {}

// The engine is still whole while stop() runs, as members are destroyed only after this body.
ZorvDataSource::~ZorvDataSource() { stop(); }

std::uint32_t ZorvDataSource::id() const { return _engine->id(); }

void ZorvDataSource::setLoginParams(const char* host, std::uint16_t port, int transport,
                                    const char* token, const char* podId, int reserved) {
  _engine->setLoginParams(text(host), port, transport, text(token), text(podId), reserved);
}

void ZorvDataSource::setBusinessType(int type) { _engine->setBusinessType(type); }

void ZorvDataSource::setPlayParams(const char* options, int codec, int width, int height,
                                   int maxFps, int fps, int bitrate, int quality, int audio,
                                   int keyFrameInterval, int hardwareDecode, int lowLatency,
                                   int reserved) {
  podsim::Json params = {{"options", text(options)},
                         {"codec", codec},
                         {"width", width},
                         {"height", height},
                         {"maxFps", maxFps},
                         {"fps", fps},
                         {"bitrate", bitrate},
                         {"quality", quality},
                         {"audio", audio},
                         {"keyFrameInterval", keyFrameInterval},
                         {"hardwareDecode", hardwareDecode},
                         {"lowLatency", lowLatency},
                         {"reserved", reserved}};
  // Width, height and fps travel both inside the JSON and as plain arguments, so a change to one
  // must reach both places.
  _engine->setPlayParams(std::move(params), width, height, fps);
}

void ZorvDataSource::setVideoLevel(int stream, int width, int height, int level, int bitrate,
                                   int fps) {
  _engine->setVideoLevel(stream, width, height, level, bitrate, fps);
}

void ZorvDataSource::screenCast(int mode) { _engine->screenCast(mode); }

void ZorvDataSource::stop() { _engine->stop(); }

void ZorvDataSource::sendTouchEvent(int action, int pointCount, const int* xs, const int* ys,
                                    const float* pressures) {
  // A missing coordinate array or a negative count gives 0 points, and 12 points are cut to 10,
  // which bounds the reads below.
  int count = xs && ys ? std::clamp(pointCount, 0, kMaxTouchPoints) : 0;
  podsim::Json points = podsim::Json::array();
  for (int i = 0; i < count; ++i) {
    points.push_back({{"x", xs[i]}, {"y", ys[i]}, {"pressure", pressures ? pressures[i] : 0.0f}});
  }
  // Only the first point is shown; the check keeps xs[0] from being read when there is none.
  if (count > 0) _engine->showTouch(xs[0], ys[0]);
  _engine->forward("sendTouchEvent",
                   {{"action", action}, {"pointCount", pointCount}, {"points", std::move(points)}});
}

void ZorvDataSource::sendKeyEvent(int action, int keyCode) {
  _engine->forward("sendKeyEvent", {{"action", action}, {"keyCode", keyCode}});
}

void ZorvDataSource::sendInputString(const char* value, int mode) {
  _engine->showTypedText(text(value));
  _engine->forward("sendInputString", {{"text", text(value)}, {"mode", mode}});
}

void ZorvDataSource::copyToRemote(const char* value, int length) {
  // The text ends at its length or at its first NUL, whichever comes first.
  std::string copied =
      value ? std::string(value, strnlen(value, std::max(0, length))) : std::string();
  // The length goes out as given, not as measured: "abc" with length 10 sends three characters and
  // the number 10.
  _engine->forward("copyToRemote", {{"text", copied}, {"length", length}});
}

void ZorvDataSource::sendPicture(const std::uint8_t* bytes, int length) {
  // Checked before the cast, since a negative length would turn into a huge unsigned size.
  std::size_t size = bytes && length > 0 ? static_cast<std::size_t>(length) : 0;
  _engine->forward("sendPicture", {{"length", length}}, bytes, size);
}
