#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/codec/encodable_value.h"
#include "engine/engine_export.h"

namespace engine {

// Raised when bytes are not a well-formed message of the standard codec. The text is always
// "Message corrupted": nothing of the hostile input is echoed.
class VEYRA_ENGINE_EXPORT CodecException : public std::runtime_error {
 public:
  CodecException() : std::runtime_error("Message corrupted") {}
};

// The standard message codec: the engine's public binary format for values.
//
// A value is one type byte followed by its content, little-endian:
//   0 null, 1 true, 2 false, 3 int32, 4 int64, 5 large integer (read as its decimal text,
//   never written), 6 float64, 7 UTF-8 text, 8 bytes, 9 int32 list, 10 int64 list,
//   11 float64 list, 12 list, 13 map (key, value, key, value...), 14 float32 list.
// Sizes below 254 take one byte; 254 is followed by a uint16 and 255 by a uint32. A float64
// and the elements of the typed lists start at an offset from the beginning of the message that
// is a multiple of their size (zero padding is written before them).
//
// Decoding never trusts the bytes: every read is bounds-checked, sizes are checked against the
// bytes left before anything is allocated, texts must be valid UTF-8, containers nest at most
// kMaxDepth deep, and a message must end exactly where its value ends.
class VEYRA_ENGINE_EXPORT StandardMessageCodec {
 public:
  // How many lists and maps may be nested inside one another.
  static constexpr int kMaxDepth = 64;

  static const StandardMessageCodec& GetInstance();

  // Throws std::length_error for a text or list too long for the format, and CodecException for
  // a value nested deeper than kMaxDepth.
  std::vector<std::uint8_t> EncodeMessage(const EncodableValue& value) const;
  void EncodeMessage(const EncodableValue& value, std::vector<std::uint8_t>& out) const;

  // Throws CodecException unless the bytes hold exactly one well-formed value.
  EncodableValue DecodeMessage(const std::uint8_t* data, std::size_t size) const;
  EncodableValue DecodeMessage(const std::vector<std::uint8_t>& message) const {
    return DecodeMessage(message.data(), message.size());
  }
};

}  // namespace engine
