#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>

#include "commons/network/model/json_reader.h"

// A JSON number as received: integers stay exact 64-bit integers (large ids survive), reals stay
// reals. Equality is numeric, so 200 and 200.0 are equal.
class JsonNumber {
 public:
  template <std::integral I>
  requires(!std::same_as<I, bool>) JsonNumber(I value) : _value(static_cast<std::int64_t>(value)) {}
  JsonNumber(double value) : _value(value) {}

  // Integers and reals; a JSON unsigned beyond the 64-bit range is kept as a real.
  static std::optional<JsonNumber> read(const Json& value);

  bool isInteger() const { return std::holds_alternative<std::int64_t>(_value); }
  double toDouble() const;
  // The value when it is whole and fits 64 bits.
  std::optional<std::int64_t> toInt() const;
  Json toJson() const;

  friend bool operator==(const JsonNumber& a, const JsonNumber& b);

 private:
  std::variant<std::int64_t, double> _value;
};
