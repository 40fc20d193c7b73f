#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kvstore {

// Tag bytes of the stored value kinds (see kvstore.h).
enum class Tag : std::uint8_t {
  none = 0x00,
  boolean = 0x01,
  integer = 0x02,
  text = 0x03,
  textList = 0x04,
  map = 0x05,
};
inline constexpr std::uint8_t kObjectTagBase = 0x80;  // tag of an object: base + type id
inline constexpr std::uint8_t kMaxTypeId = 0x7f;

struct MapEntry;
using TextList = std::vector<std::string>;  // UTF-8 texts
using Map = std::vector<MapEntry>;          // entries in their stored order

// An object of a registered type; `pointer` holds a T for the adapter of `typeId`.
struct Object {
  std::uint8_t typeId = 0;
  std::shared_ptr<void> pointer;
};

// One stored value. Texts are UTF-8.
class Value {
 public:
  using Variant =
      std::variant<std::monostate, bool, std::int64_t, std::string, TextList, Map, Object>;

  Value() = default;
  Value(bool value) : _value(value) {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I value) : _value(static_cast<std::int64_t>(value)) {}
  Value(std::string value) : _value(std::move(value)) {}
  Value(const char* value) : _value(std::string(value)) {}
  Value(TextList value) : _value(std::move(value)) {}
  Value(Map value) : _value(std::move(value)) {}
  Value(Object value) : _value(std::move(value)) {}

  bool isNone() const { return std::holds_alternative<std::monostate>(_value); }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&_value);
  }
  const Variant& variant() const { return _value; }

 private:
  Variant _value;
};

struct MapEntry {
  Value key;
  Value value;
};

}  // namespace kvstore
