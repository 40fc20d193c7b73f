#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codec/standard_message_codec.h"

// Byte-level reading and writing of the standard codec (engine internals, not installed API).
namespace engine::codec_detail {

static_assert(std::endian::native == std::endian::little,
              "the standard codec is little-endian and written for little-endian hosts");

// Appends to a message. Offsets for alignment count from the message's first byte.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : _out(out), _start(out.size()) {}

  void WriteByte(std::uint8_t byte) { _out.push_back(byte); }

  void WriteBytes(const void* data, std::size_t size) {
    if (size == 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    _out.insert(_out.end(), bytes, bytes + size);
  }

  template <typename T>
  void Write(T value) {
    WriteBytes(&value, sizeof value);
  }

  void WriteAlignment(std::size_t alignment) {
    const std::size_t offset = (_out.size() - _start) % alignment;
    if (offset != 0) _out.insert(_out.end(), alignment - offset, 0);
  }

  void WriteSize(std::size_t size) {
    if (size < 254) {
      WriteByte(static_cast<std::uint8_t>(size));
    } else if (size <= 0xffff) {
      WriteByte(254);
      Write(static_cast<std::uint16_t>(size));
    } else if (size <= 0xffffffffu) {
      WriteByte(255);
      Write(static_cast<std::uint32_t>(size));
    } else {
      throw std::length_error("value too large for the standard codec");
    }
  }

 private:
  std::vector<std::uint8_t>& _out;
  std::size_t _start;
};

// Reads a message; every read checks the bytes left and throws CodecException past the end.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

  std::size_t Remaining() const { return _size - _position; }
  bool AtEnd() const { return _position == _size; }

  std::uint8_t ReadByte() {
    Require(1);
    return _data[_position++];
  }

  void ReadBytes(void* target, std::size_t size) {
    Require(size);
    if (size != 0) std::memcpy(target, _data + _position, size);
    _position += size;
  }

  template <typename T>
  T Read() {
    T value;
    ReadBytes(&value, sizeof value);
    return value;
  }

  // Points at `size` bytes in place and moves past them.
  const std::uint8_t* Take(std::size_t size) {
    Require(size);
    const std::uint8_t* at = _data + _position;
    _position += size;
    return at;
  }

  void ReadAlignment(std::size_t alignment) {
    const std::size_t offset = _position % alignment;
    if (offset != 0) Take(alignment - offset);
  }

  std::size_t ReadSize() {
    const std::uint8_t first = ReadByte();
    if (first < 254) return first;
    if (first == 254) return Read<std::uint16_t>();
    return Read<std::uint32_t>();
  }

  // Fails unless `count` items of at least `itemSize` bytes each can still follow; checked
  // before any container is allocated for them.
  void RequireItems(std::size_t count, std::size_t itemSize) {
    if (count > Remaining() / itemSize) throw CodecException();
  }

 private:
  void Require(std::size_t size) const {
    if (size > _size - _position) throw CodecException();
  }

  const std::uint8_t* _data;
  std::size_t _size;
  std::size_t _position = 0;
};

// One value at the writer's or reader's position; `depth` counts the lists and maps around it.
void WriteValue(ByteWriter& writer, const EncodableValue& value, int depth = 0);
EncodableValue ReadValue(ByteReader& reader, int depth = 0);

}  // namespace engine::codec_detail
