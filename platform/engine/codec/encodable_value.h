#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine_export.h"

namespace engine {

class EncodableValue;

// A list of values of any kind.
using EncodableList = std::vector<EncodableValue>;
// A map whose keys may be values of any kind, ordered by the total order of EncodableValue.
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// The kinds a value of the standard codec can have, in the order of the variant's indices.
using EncodableValueVariant = std::variant<std::monostate,             // null
                                           bool,                       // true / false
                                           std::int32_t,               // int32
                                           std::int64_t,               // int64
                                           double,                     // float64
                                           std::string,                // UTF-8 text
                                           std::vector<std::uint8_t>,  // bytes
                                           std::vector<std::int32_t>,  // int32 list
                                           std::vector<std::int64_t>,  // int64 list
                                           std::vector<double>,        // float64 list
                                           EncodableList,              // list
                                           EncodableMap,               // map
                                           std::vector<float>>;        // float32 list

// One value of the standard message codec. It keeps its kind exactly: an int64 that holds 7 is
// still an int64, so a reader can check the types the other side sent.
//
// Values are totally ordered (first by kind, then by content; floating-point numbers by their
// IEEE total order) so any value can be a map key. Equality follows the same order, which makes
// it bitwise for floating-point numbers: NaN equals the same NaN, 0.0 differs from -0.0.
class VEYRA_ENGINE_EXPORT EncodableValue : public EncodableValueVariant {
 public:
  using EncodableValueVariant::EncodableValueVariant;
  EncodableValue() = default;
  // Without this overload a string literal would become a bool.
  EncodableValue(const char* text) : EncodableValueVariant(std::string(text)) {}
  EncodableValue& operator=(const char* text) {
    EncodableValueVariant::operator=(std::string(text));
    return *this;
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  // The value of an int32 or int64 as a 64-bit integer; throws std::bad_variant_access for any
  // other kind.
  std::int64_t LongValue() const;

  // -1, 0 or 1 as this value orders before, equal to or after the other.
  int Compare(const EncodableValue& other) const;

  friend bool operator==(const EncodableValue& a, const EncodableValue& b) {
    return a.Compare(b) == 0;
  }
  friend std::strong_ordering operator<=>(const EncodableValue& a, const EncodableValue& b) {
    return a.Compare(b) <=> 0;
  }
};

// An integer as the UI application builds it: int32 when the number fits, int64 otherwise.
VEYRA_ENGINE_EXPORT EncodableValue EncodableInteger(std::int64_t value);

}  // namespace engine
