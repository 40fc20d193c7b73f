/*
 * Renders a value as one line of text by walking it recursively. DescribeValue starts an empty
 * string and passes it to Append, which picks a branch by the type held and calls itself for list
 * items, map keys and map values. The helpers all append to that one string, so output appears in
 * visiting order and no level builds a string of its own to be joined later.
 */
#include "engine/codec/encodable_value_text.h"

#include <cstdio>
#include <ostream>

namespace engine {

namespace {

// Escaping control bytes keeps the result on one line: a newline comes out as \x0a. Bytes from
// 0x80 up pass unchanged, so UTF-8 text stays readable.
void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    // Where char is signed, a byte such as 0xc3 is negative and would pass the test below 0x20;
    // the cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

template <typename T>
void AppendNumbers(std::string& out, const char* kind, const std::vector<T>& items) {
  out += kind;
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ", ";
    // Seventeen significant digits identify a double exactly, where std::to_string would stop at
    // six decimals. A float is widened first, so 0.1f prints as 0.10000000149011612.
    if constexpr (std::is_floating_point_v<T>) {
      char number[32];
      std::snprintf(number, sizeof number, "%.17g", static_cast<double>(items[i]));
      out += number;
    } else {
      out += std::to_string(items[i]);
    }
  }
  out += ']';
}

void Append(std::string& out, const EncodableValue& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "bool true" : "bool false";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          out += "int32 " + std::to_string(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out += "int64 " + std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          // The prefix takes 8 characters and the longest number 24, as in
          // -1.7976931348623157e+308, so 33 with the terminator fit.
          char number[40];
          std::snprintf(number, sizeof number, "float64 %.17g", v);
          out += number;
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += "string ";
          AppendQuoted(out, v);
        } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
          out += "bytes[";
          char hex[3];
          for (const std::uint8_t byte : v) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            out += hex;
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
          AppendNumbers(out, "int32", v);
        } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
          AppendNumbers(out, "int64", v);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          AppendNumbers(out, "float64", v);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          AppendNumbers(out, "float32", v);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out += "list[";
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i != 0) out += ", ";
            Append(out, v[i]);
          }
          out += ']';
        } else {
          out += "map{";
          bool first = true;
          for (const auto& [key, item] : v) {
            if (!first) out += ", ";
            first = false;
            Append(out, key);
            out += ": ";
            Append(out, item);
          }
          out += '}';
        }
      },
      static_cast<const EncodableValueVariant&>(value));
}

}  // namespace

std::string DescribeValue(const EncodableValue& value) {
  std::string out;
  Append(out, value);
  return out;
}

void PrintTo(const EncodableValue& value, std::ostream* out) { *out << DescribeValue(value); }

}  // namespace engine
