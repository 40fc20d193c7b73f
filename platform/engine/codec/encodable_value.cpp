/*
 * Gives values of every kind one total order, which lets any of them serve as a map key. Compare
 * settles the kind first and then picks a comparison for the content; lists and maps call back
 * into Compare for their elements, so nesting is followed to any depth. The integer helpers at the
 * end bridge the two integer kinds, which Compare itself keeps apart.
 */
#include "engine/codec/encodable_value.h"

#include <bit>
#include <limits>

namespace engine {

namespace {

template <typename T>
int Sign(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// IEEE 754 total order: negative NaNs, -inf, ..., -0, +0, ..., +inf, positive NaNs. Mapping
// the bits of a negative number to their inverse makes a plain signed comparison follow it.
std::int64_t TotalOrderKey(double value) {
  // The shift spreads the sign bit, giving a mask of zero for positive numbers and of all bits but
  // the sign for negative ones. So +0.0 maps to 0 and -0.0 to -1, just below it.
  auto bits = std::bit_cast<std::int64_t>(value);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

std::int32_t TotalOrderKey(float value) {
  auto bits = std::bit_cast<std::int32_t>(value);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

int CompareScalar(double a, double b) { return Sign(TotalOrderKey(a), TotalOrderKey(b)); }
int CompareScalar(float a, float b) { return Sign(TotalOrderKey(a), TotalOrderKey(b)); }
int CompareScalar(const EncodableValue& a, const EncodableValue& b) { return a.Compare(b); }
template <typename T>
int CompareScalar(const T& a, const T& b) {
  return Sign(a, b);
}

template <typename T>
int CompareSequence(const std::vector<T>& a, const std::vector<T>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = CompareScalar(a[i], b[i])) return order;
  }
  // When the common part is equal the shorter one comes first: {1, 2} before {1, 2, 3}.
  return Sign(a.size(), b.size());
}

// Both maps iterate in key order, so equal contents meet pair by pair however they were inserted.
int CompareMaps(const EncodableMap& a, const EncodableMap& b) {
  auto left = a.begin();
  auto right = b.begin();
  for (; left != a.end() && right != b.end(); ++left, ++right) {
    if (const int order = left->first.Compare(right->first)) return order;
    if (const int order = left->second.Compare(right->second)) return order;
  }
  return Sign(a.size(), b.size());
}

}  // namespace

int EncodableValue::Compare(const EncodableValue& other) const {
  // An int32 7 orders before an int64 3, as its index is lower. Past this line both hold the same
  // kind, so std::get cannot throw.
  if (index() != other.index()) return Sign(index(), other.index());
  return std::visit(
      [&other](const auto& mine) -> int {
        using T = std::decay_t<decltype(mine)>;
        const T& theirs = std::get<T>(other);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0;
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          return CompareMaps(mine, theirs);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // compare may return any positive or negative number; Sign reduces it to -1, 0 or 1.
          return Sign(mine.compare(theirs), 0);
        } else if constexpr (requires { mine.size(); }) {
          return CompareSequence(mine, theirs);
        } else {
          return CompareScalar(mine, theirs);
        }
      },
      static_cast<const EncodableValueVariant&>(*this));
}

std::int64_t EncodableValue::LongValue() const {
  if (const auto* small = std::get_if<std::int32_t>(this)) return *small;
  return std::get<std::int64_t>(*this);
}

EncodableValue EncodableInteger(std::int64_t value) {
  // 2147483647 still becomes an int32, 2147483648 an int64.
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return EncodableValue(static_cast<std::int32_t>(value));
  }
  return EncodableValue(value);
}

}  // namespace engine
