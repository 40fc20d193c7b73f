/*
 * Turns protocol messages into lines and back, and holds the base64 and digest helpers that go
 * with them. Input from the other side is checked rather than assumed: a line that does not parse,
 * a member of another type or a number out of range comes back as an empty optional, not as an
 * exception.
 */
#include "podsim_wire.h"

#include <openssl/evp.h>

#include <limits>

namespace podsim {

std::string encodeLine(const Json& message) {
  // The compact form escapes line breaks inside texts, so the '\n' added below is the only one and
  // marks the end of the message.
  std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  line.push_back('\n');
  return line;
}

std::optional<Json> decodeLine(std::string_view line) {
  // With exceptions off, a parse failure gives a discarded value, which is not an object and so is
  // turned away by the next check.
  Json value = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  return value;
}

std::optional<std::string> stringMember(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int32_t> int32Member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // The parser stores non-negative integers as unsigned, so they are compared as such: 3000000000
  // gives nothing, while -5 takes the signed path below. A value written 2.0 is a float and was
  // turned away above.
  if (it->is_number_unsigned()) {
    auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
  }
  auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<WelcomePod> welcomePod(const Json& welcome) {
  auto pod = welcome.find("pod");
  if (pod == welcome.end() || !pod->is_object()) return std::nullopt;
  auto id = stringMember(*pod, "id");
  auto name = stringMember(*pod, "name");
  if (!id || !name) return std::nullopt;
  return WelcomePod{*id, *name, int32Member(*pod, "displayMode").value_or(2)};
}

RotationParts rotationParts(const Json& rotation) {
  const std::optional<std::string> part = stringMember(rotation, "part");
  // A missing or unknown part differs from both words and gives {true, true}; "screen" gives
  // {true, false} and "report" {false, true}.
  return {part != wire::kRotationReport, part != wire::kRotationScreen};
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  // Four characters for each three bytes begun: 4 bytes need 4 * (6 / 3) = 8. EVP_EncodeBlock adds
  // a zero byte, which lands on the string's own terminator.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  if (bytes.empty()) return text;
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  // Base64 comes in groups of four, and EVP_DecodeBlock takes its length as an int.
  if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(INT32_MAX)) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
  if (text.empty()) return bytes;
  int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = 0;
  // "TQ==" decodes to 3 counted bytes, of which 2 are padding, leaving 1.
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with('=')) {
    padding = 1;
  }
  bytes.resize(static_cast<std::size_t>(written) - padding);
  return bytes;
}

namespace {
std::string digestHex(const EVP_MD* md, const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed digest gives an empty string.
  if (EVP_Digest(data, size, digest, &length, md, nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xf]);
  }
  return hex;
}
}  // namespace

std::string md5Hex(std::span<const std::uint8_t> bytes) {
  return digestHex(EVP_md5(), bytes.data(), bytes.size());
}

std::string sha256Hex(std::string_view text) {
  return digestHex(EVP_sha256(), text.data(), text.size());
}

}  // namespace podsim
