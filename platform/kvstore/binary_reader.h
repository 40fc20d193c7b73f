#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "value.h"

namespace kvstore {

class AdapterRegistry;

// Reads the store's binary forms from a byte range, checking every length against what is
// left. Any malformed input throws FormatError; nothing is read past the end.
class BinaryReader {
 public:
  explicit BinaryReader(std::string_view bytes, const AdapterRegistry* registry = nullptr)
      : _bytes(bytes), _registry(registry) {}

  std::uint8_t readByte();
  std::uint32_t readUint32();  // little-endian
  double readDouble();         // IEEE-754, little-endian
  std::string_view readBytes(std::size_t count);
  std::string readString();  // u32 byte count, bytes (no tag)
  Value read();              // tagged value; objects through the registry's adapters

  std::size_t remaining() const { return _bytes.size() - _offset; }

 private:
  std::size_t readCount(std::size_t smallestItem);

  std::string_view _bytes;
  std::size_t _offset = 0;
  int _depth = 0;
  const AdapterRegistry* _registry;
};

}  // namespace kvstore
