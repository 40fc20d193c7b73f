#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace sysinfo {

// The type tag of a property value, as the query service delivers it. Unsigned 16- and 32-bit
// class properties arrive as I4 (signed), as the Windows service delivers them; date-times
// arrive as Bstr text.
enum class VarType {
  Empty,
  Null,
  I1,
  UI1,
  I2,
  UI2,
  I4,
  UI4,
  I8,
  UI8,
  R4,
  R8,
  Bool,
  Date,
  Bstr,
  Array
};

// One typed property value. `integer` carries every integer type and Bool (0 or -1), `real` the
// floating-point and date types, `text` the UTF-16 string of a Bstr.
struct Variant {
  VarType type = VarType::Empty;
  std::int64_t integer = 0;
  double real = 0;
  std::u16string text;

  static Variant Typed(VarType type) {
    Variant v;
    v.type = type;
    return v;
  }
  static Variant Null() { return Typed(VarType::Null); }
  static Variant Integer(VarType type, std::int64_t value) {
    Variant v = Typed(type);
    v.integer = value;
    return v;
  }
  static Variant Bool(bool value) { return Integer(VarType::Bool, value ? -1 : 0); }
  static Variant Bstr(std::u16string value) {
    Variant v = Typed(VarType::Bstr);
    v.text = std::move(value);
    return v;
  }
};

// Releases what a value holds and leaves it Empty.
inline void VariantClear(Variant& value) { value = Variant{}; }

}  // namespace sysinfo
