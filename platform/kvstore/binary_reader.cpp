/*
 * Decodes tagged values by moving one offset forward through a byte view; every read passes
 * through readBytes, which does the bounds check. read() branches on the tag byte, calls itself
 * for map keys and values, and hands an object's payload to its adapter, which reads on from this
 * same reader. The nesting count is therefore shared by all levels.
 */
#include "binary_reader.h"

#include <bit>
#include <cmath>
#include <string>

#include "adapter_registry.h"
#include "errors.h"

namespace kvstore {

namespace {
// Maps and objects nested deeper than this are refused rather than read by deep recursion.
constexpr int kMaxDepth = 32;

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : _depth(depth) {
    if (++_depth > kMaxDepth) {
      // The destructor does not run when the constructor throws, so the level is taken back here.
      --_depth;
      throw FormatError("values nested too deeply");
    }
  }
  ~DepthGuard() { --_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& _depth;
};
}  // namespace

std::string_view BinaryReader::readBytes(std::size_t count) {
  // Comparing with what is left, rather than adding to the offset, cannot overflow.
  if (count > remaining()) throw FormatError("unexpected end of data");
  // The view points into the reader's input and is valid only as long as that buffer; readString
  // makes a copy.
  const std::string_view part = _bytes.substr(_offset, count);
  _offset += count;
  return part;
}

std::uint8_t BinaryReader::readByte() { return static_cast<std::uint8_t>(readBytes(1)[0]); }

std::uint32_t BinaryReader::readUint32() {
  const std::string_view part = readBytes(4);
  std::uint32_t value = 0;
  // Goes from the last byte to the first, so bytes 01 02 00 00 give 0x0201, or 513. The cast keeps
  // bytes from 0x80 up from being sign-extended.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(part[i]);
  return value;
}

double BinaryReader::readDouble() {
  const std::string_view part = readBytes(8);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(part[i]);
  return std::bit_cast<double>(bits);
}

std::string BinaryReader::readString() {
  const std::uint32_t size = readUint32();
  return std::string(readBytes(size));
}

// A count of items that each take at least `smallestItem` bytes; a count that cannot fit in
// what is left is refused before anything is allocated for it.
std::size_t BinaryReader::readCount(std::size_t smallestItem) {
  const std::uint32_t count = readUint32();
  // Dividing avoids an overflowing product: with 10 bytes left and items of at least 4, a count of
  // 2 passes and 3 is refused.
  if (count > remaining() / smallestItem) throw FormatError("count beyond end of data");
  return count;
}

Value BinaryReader::read() {
  const std::uint8_t tag = readByte();
  switch (tag) {
    case static_cast<std::uint8_t>(Tag::none):
      return Value();
    case static_cast<std::uint8_t>(Tag::boolean): {
      const std::uint8_t flag = readByte();
      if (flag > 1) throw FormatError("boolean byte " + std::to_string(flag));
      return Value(flag == 1);
    }
    case static_cast<std::uint8_t>(Tag::integer): {
      const double number = readDouble();
      // Whole numbers that an int64 holds; NaN, infinities and fractions are not integers.
      if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0) ||
          std::trunc(number) != number) {
        throw FormatError("integer is not a whole number in range");
      }
      // Converting a double outside int64's range is undefined, so the check must come first; its
      // upper bound is exclusive because 2^63 itself does not fit.
      return Value(static_cast<std::int64_t>(number));
    }
    case static_cast<std::uint8_t>(Tag::text):
      return Value(readString());
    case static_cast<std::uint8_t>(Tag::textList): {
      // Even an empty text takes the 4 bytes of its length.
      const std::size_t count = readCount(4);
      TextList list;
      list.reserve(count);
      for (std::size_t i = 0; i < count; ++i) list.push_back(readString());
      return Value(std::move(list));
    }
    case static_cast<std::uint8_t>(Tag::map): {
      const DepthGuard nested(_depth);
      // The smallest entry is two none values, one tag byte each.
      const std::size_t count = readCount(2);
      Map map;
      map.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        Value key = read();
        Value value = read();
        map.push_back({std::move(key), std::move(value)});
      }
      return Value(std::move(map));
    }
    default:
      break;
  }
  if (tag >= kObjectTagBase) {
    const auto typeId = static_cast<std::uint8_t>(tag - kObjectTagBase);
    const TypeAdapterBase* adapter = _registry ? _registry->byId(typeId) : nullptr;
    if (!adapter) throw FormatError("no adapter for type id " + std::to_string(typeId));
    // An adapter may call read() again, so objects count towards the same limit as maps.
    const DepthGuard nested(_depth);
    return Value(Object{typeId, adapter->readObject(*this)});
  }
  throw FormatError("unknown tag " + std::to_string(tag));
}

}  // namespace kvstore
