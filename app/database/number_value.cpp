/*
 * Compares, hashes and prints numbers that may be held as a 64-bit integer or a double. Equality
 * and hash both go through exactInteger, so the two kinds agree by value, and toString hands
 * doubles to doubleText.
 */
#include "database/number_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace {

// The integer a double equals exactly, if it has one within 64 bits.
std::optional<qint64> exactInteger(double value) {
  // 2^63 is exactly representable; every double below it in magnitude that is integral fits.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  // The upper bound is excluded because 2^63 itself does not fit, while -2^63 does.
  if (value < -kLimit || value >= kLimit) return std::nullopt;
  return static_cast<qint64>(value);
}

}  // namespace

double Number::toDouble() const {
  return isInteger() ? static_cast<double>(integer()) : std::get<double>(_value);
}

QString Number::toString() const {
  return isInteger() ? QString::number(integer()) : doubleText(std::get<double>(_value));
}

std::size_t Number::hash() const {
  if (isInteger()) return std::hash<qint64>{}(integer());
  const double real = std::get<double>(_value);
  // An integral double must hash as its integer, since operator== calls 5 and 5.0 equal.
  if (const auto whole = exactInteger(real)) return std::hash<qint64>{}(*whole);
  return std::hash<double>{}(real);
}

bool operator==(const Number& a, const Number& b) {
  if (a.isInteger() && b.isInteger()) return a.integer() == b.integer();
  if (!a.isInteger() && !b.isInteger())
    return std::get<double>(a._value) == std::get<double>(b._value);
  const qint64 integer = a.isInteger() ? a.integer() : b.integer();
  const double real = a.isInteger() ? std::get<double>(b._value) : std::get<double>(a._value);
  // The double is turned into an integer, not the reverse: 9007199254740993 as a double would
  // round to 9007199254740992.0 and falsely match it.
  const auto whole = exactInteger(real);
  return whole && *whole == integer;
}

QString doubleText(double value) {
  // NaN and the infinities have no exponent in to_chars output, so std::stoi below would throw on
  // them.
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits in scientific form, e.g. "1.5e-07".
  std::array<char, 64> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::scientific);
  std::string text(buffer.data(), written.ptr);
  std::string sign;
  if (text.front() == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const auto e = text.find('e');
  // stoi takes the sign and the padding zeros: "+03" gives 3.
  const int exponent = std::stoi(text.substr(e + 1));
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point relative to the digits

  std::string out;
  // 100 has digits "1", k 1 and n 3, so two zeros are added: "100.0".
  if (k <= n && n <= 21) {
    out = digits + std::string(static_cast<size_t>(n - k), '0') + ".0";
  } else if (0 < n && n <= 21) {
    // 1234.5 has digits "12345" and n 4: "1234" + "." + "5".
    out = digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.0015 has digits "15" and n -2: "0." + "00" + "15".
    out = "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  } else {
    const std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    out = mantissa + "e" + (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
  }
  return QString::fromStdString(sign + out);
}
