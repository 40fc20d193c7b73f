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

  // Defined below MapEntry: the variant's special members need the entry type complete.
  Value();
  Value(bool value);
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I value);
  Value(std::string value);
  Value(const char* value);
  Value(TextList value);
  Value(Map value);
  Value(Object value);
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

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

inline Value::Value() = default;
inline Value::Value(bool value) : _value(value) {}
template <std::integral I>
requires(!std::same_as<I, bool>) inline Value::Value(I value)
    : _value(static_cast<std::int64_t>(value)) {}
inline Value::Value(std::string value) : _value(std::move(value)) {}
inline Value::Value(const char* value) : _value(std::string(value)) {}
inline Value::Value(TextList value) : _value(std::move(value)) {}
inline Value::Value(Map value) : _value(std::move(value)) {}
inline Value::Value(Object value) : _value(std::move(value)) {}
inline Value::Value(const Value& other) = default;
inline Value::Value(Value&& other) noexcept = default;
inline Value& Value::operator=(const Value& other) = default;
inline Value& Value::operator=(Value&& other) noexcept = default;
inline Value::~Value() = default;

}  // namespace kvstore
