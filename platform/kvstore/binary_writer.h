#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "value.h"

namespace kvstore {

class AdapterRegistry;

// Appends the store's binary forms to a byte buffer. Type adapters write their records with
// it; objects inside values are written by the adapters of the registry.
class BinaryWriter {
 public:
  explicit BinaryWriter(const AdapterRegistry* registry = nullptr) : _registry(registry) {}

  void writeByte(std::uint8_t value);
  void writeUint32(std::uint32_t value);    // little-endian
  void writeDouble(double value);           // IEEE-754, little-endian
  void writeString(std::string_view utf8);  // u32 byte count, bytes (no tag)
  void write(const Value& value);           // tagged value

  const std::string& bytes() const { return _bytes; }
  std::string takeBytes() { return std::move(_bytes); }

 private:
  void writeCount(std::size_t count);

  const AdapterRegistry* _registry;
  std::string _bytes;
};

}  // namespace kvstore
