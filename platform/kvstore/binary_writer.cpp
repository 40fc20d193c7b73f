/*
 * Encodes values by appending to one string, least significant byte first for numbers. write()
 * visits the value's variant, puts down a tag byte and then the payload, and calls itself for map
 * keys and values. An object's adapter appends through this same writer, so nested parts land in
 * their place.
 */
#include "binary_writer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "adapter_registry.h"

namespace kvstore {

namespace {
// Merges the lambdas into one callable from which std::visit picks by the held type. The using
// declaration joins their call operators into one overload set; without it the call would be
// ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelt out for compilers without deduction for aggregates (clang before 17).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

void BinaryWriter::writeByte(std::uint8_t value) { _bytes.push_back(static_cast<char>(value)); }

void BinaryWriter::writeUint32(std::uint32_t value) {
  // 513, or 0x0201, is written as 01 02 00 00; each cast keeps only the low byte.
  for (int shift = 0; shift < 32; shift += 8) writeByte(static_cast<std::uint8_t>(value >> shift));
}

void BinaryWriter::writeDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8) writeByte(static_cast<std::uint8_t>(bits >> shift));
}

void BinaryWriter::writeCount(std::size_t count) {
  // A count has four bytes in the format, so a larger size is refused instead of being cut to its
  // low 32 bits.
  if (count > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too long");
  writeUint32(static_cast<std::uint32_t>(count));
}

void BinaryWriter::writeString(std::string_view utf8) {
  writeCount(utf8.size());
  _bytes.append(utf8);
}

void BinaryWriter::write(const Value& value) {
  std::visit(
      Overloaded{
          [&](std::monostate) { writeByte(static_cast<std::uint8_t>(Tag::none)); },
          [&](bool flag) {
            writeByte(static_cast<std::uint8_t>(Tag::boolean));
            writeByte(flag ? 1 : 0);
          },
          [&](std::int64_t number) {
            writeByte(static_cast<std::uint8_t>(Tag::integer));
            writeDouble(static_cast<double>(number));
          },
          [&](const std::string& text) {
            writeByte(static_cast<std::uint8_t>(Tag::text));
            writeString(text);
          },
          [&](const TextList& list) {
            writeByte(static_cast<std::uint8_t>(Tag::textList));
            writeCount(list.size());
            for (const auto& item : list) writeString(item);
          },
          [&](const Map& map) {
            writeByte(static_cast<std::uint8_t>(Tag::map));
            writeCount(map.size());
            for (const auto& entry : map) {
              write(entry.key);
              write(entry.value);
            }
          },
          [&](const Object& object) {
            const TypeAdapterBase* adapter = _registry ? _registry->byId(object.typeId) : nullptr;
            // Checked before the tag is written, so a refused object leaves no tag without a
            // payload. A null pointer ends here too, even when its type has an adapter.
            if (!adapter || !object.pointer) {
              throw std::logic_error("no adapter for type id " + std::to_string(object.typeId));
            }
            writeByte(kObjectTagBase + object.typeId);
            adapter->writeObject(*this, object.pointer.get());
          },
      },
      value.variant());
}

}  // namespace kvstore
