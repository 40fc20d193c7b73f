/*
 * Holds a JSON number as a 64-bit integer or a double, and bases conversions and equality on
 * whichever is held.
 */
#include "commons/network/model/json_number.h"

#include <cmath>

std::optional<JsonNumber> JsonNumber::read(const Json& value) {
  // Has to precede the integer test: the library counts unsigned values as integers too, and
  // reading 2^63 as std::int64_t would give a negative number.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) {
    return JsonNumber(value.get<double>());
  }
  if (value.is_number_integer()) return JsonNumber(value.get<std::int64_t>());
  if (value.is_number_float()) return JsonNumber(value.get<double>());
  return std::nullopt;
}

double JsonNumber::toDouble() const {
  return isInteger() ? static_cast<double>(std::get<std::int64_t>(_value))
                     : std::get<double>(_value);
}

std::optional<std::int64_t> JsonNumber::toInt() const {
  if (isInteger()) return std::get<std::int64_t>(_value);
  // 200.0 gives 200 and 200.5 gives none. NaN differs from itself and fails the first test, and
  // infinities fail the range tests.
  const double value = std::get<double>(_value);
  // 2^63 as a double is the first value that no longer fits.
  if (std::trunc(value) != value || value < -9223372036854775808.0 ||
      value >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

Json JsonNumber::toJson() const {
  return isInteger() ? Json(std::get<std::int64_t>(_value)) : Json(std::get<double>(_value));
}

bool operator==(const JsonNumber& a, const JsonNumber& b) {
  // Two integers are compared as integers because 9007199254740992 and 9007199254740993 become the
  // same double.
  if (a.isInteger() && b.isInteger()) {
    return std::get<std::int64_t>(a._value) == std::get<std::int64_t>(b._value);
  }
  return a.toDouble() == b.toDouble();
}
