#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The pod simulator's protocol: one JSON object per line over TCP on loopback.
//
//   client -> podsim   {"type":"hello","client":..,"podId":..,"token":..,"op":..,"args":{..}}
//   podsim -> client   {"type":"welcome","pod":{"id":..,"name":..,"displayMode":..}}
//                      or {"type":"refused","reason":..} and the connection closes
//   client -> podsim   {"type":"call","op":..,"args":{..}[,"picture":"<base64>"]}
//   podsim -> client   {"type":"clipboard","text":..} | {"type":"clipboard","payload":..}
//                      | {"type":"rotation","value":..[,"part":"screen"|"report"]}
//                      | {"type":"event","kind":..,"code":..}
//   ctl -> podsim      {"type":"ctl","command":..,"pod":..,...}
//   podsim -> ctl      {"type":"ok","delivered":n} | {"type":"error","message":..}
namespace podsim {

using Json = nlohmann::ordered_json;

inline constexpr const char* kLoopbackHost = "127.0.0.1";
// Large enough for a base64 picture of a few megabytes, small enough to bound memory.
inline constexpr std::size_t kMaxLineBytes = 16u * 1024u * 1024u;

namespace wire {
inline constexpr const char* kHello = "hello";
inline constexpr const char* kWelcome = "welcome";
inline constexpr const char* kRefused = "refused";
inline constexpr const char* kCall = "call";
inline constexpr const char* kClipboard = "clipboard";
inline constexpr const char* kRotation = "rotation";
inline constexpr const char* kEvent = "event";
// The one part of a turn a rotation may be limited to.
inline constexpr const char* kRotationScreen = "screen";
inline constexpr const char* kRotationReport = "report";
inline constexpr const char* kCtl = "ctl";
inline constexpr const char* kOk = "ok";
inline constexpr const char* kError = "error";
}  // namespace wire

// The message as one line, '\n' included; invalid UTF-8 in texts is replaced, never thrown.
std::string encodeLine(const Json& message);
// A line (without its '\n') as a JSON object; anything else gives nothing.
std::optional<Json> decodeLine(std::string_view line);

// Typed reads of a message's members; a missing member or another type gives nothing.
std::optional<std::string> stringMember(const Json& object, const char* key);
std::optional<std::int32_t> int32Member(const Json& object, const char* key);

// The pod described by a welcome: {"pod":{"id":..,"name":..,"displayMode":..}}; the display
// mode is 2 when not given. Nothing when the id or name is missing.
struct WelcomePod {
  std::string id;
  std::string name;
  std::int32_t displayMode = 2;
};
std::optional<WelcomePod> welcomePod(const Json& welcome);

// What a rotation asks of the phone: its screen turns (the frames take the new shape) and it
// reports the rotation. "part" limits it to one of the two, so that a test can have the frames
// and the report arrive in either order.
struct RotationParts {
  bool turnsScreen = true;
  bool reported = true;
};
RotationParts rotationParts(const Json& rotation);

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);
std::string md5Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view text);

}  // namespace podsim
