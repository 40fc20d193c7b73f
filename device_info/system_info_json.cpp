/*
 * Serialises three records as compact JSON by appending to a single string. ObjectWriter ties
 * structure to scope: its constructor writes the opening brace and its destructor the closing one,
 * so the nested blocks of WriteSystemInfoJson become nested objects. Inner writers append to the
 * same string as the root, so one must be closed before the root writes its next key.
 */
#include "system_info_json.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace device_info {

namespace {

// Works byte by byte. The bytes of multi-byte UTF-8 characters are all 0x80 or above, match no
// case and pass through unchanged.
void appendString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there, compare below 0x20 and be escaped by mistake.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Writes the members of one object: '{', "key":value pairs joined by ',', '}'.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : _out(out) { _out.push_back('{'); }
  ~ObjectWriter() { _out.push_back('}'); }
  // A copy would write a second closing brace when it was destroyed.
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  ObjectWriter& text(std::string_view key, std::string_view value) {
    // The parameter hides the method of the same name, hence the explicit this.
    this->key(key);
    appendString(_out, value);
    return *this;
  }
  ObjectWriter& integer(std::string_view key, std::int32_t value) {
    this->key(key);
    _out += std::to_string(value);
    return *this;
  }
  // Leaves the output just after the colon, so exactly one value must follow. The returned string
  // lets a nested ObjectWriter supply that value.
  std::string& key(std::string_view key) {
    if (!_first) _out.push_back(',');
    _first = false;
    appendString(_out, key);
    _out.push_back(':');
    return _out;
  }

 private:
  std::string& _out;
  bool _first = true;
};

}  // namespace

std::string WriteSystemInfoJson(const CpuInfo& cpu, const BaseboardInfo& board, const OsInfo& os) {
  std::string out;
  {
    // root lives in its own block so that its closing brace is written before out is returned;
    // otherwise the destructor would run only after the return value had been made.
    ObjectWriter root(out);
    {
      ObjectWriter o(root.key("cpu"));
      o.text("Name", cpu.Name)
          .text("Caption", cpu.Caption)
          .text("Manufacturer", cpu.Manufacturer)
          .text("DeviceID", cpu.DeviceID)
          .text("ProcessorId", cpu.ProcessorId)
          .text("SerialNumber", cpu.SerialNumber)
          .integer("NumberOfCores", cpu.NumberOfCores)
          .integer("NumberOfEnabledCore", cpu.NumberOfEnabledCore)
          .integer("NumberOfLogicalProcessors", cpu.NumberOfLogicalProcessors)
          .integer("CurrentClockSpeed", cpu.CurrentClockSpeed)
          .integer("MaxClockSpeed", cpu.MaxClockSpeed)
          .integer("Architecture", cpu.Architecture);
    }
    {
      // The root already holds a pair, so key() writes a comma first, giving ,"baseboard": ahead
      // of the new object's brace.
      ObjectWriter o(root.key("baseboard"));
      o.text("Name", board.Name)
          .text("Caption", board.Caption)
          .text("Manufacturer", board.Manufacturer)
          .text("Product", board.Product)
          .text("SerialNumber", board.SerialNumber)
          .text("SKU", board.SKU)
          .text("Version", board.Version)
          .text("Tag", board.Tag);
    }
    {
      ObjectWriter o(root.key("os"));
      o.text("Caption", os.Caption)
          .text("Version", os.Version)
          .text("InstallDate", os.InstallDate)
          .text("OSArchitecture", os.OSArchitecture)
          .text("SerialNumber", os.SerialNumber)
          .text("RegisteredUser", os.RegisteredUser)
          .text("CSName", os.CSName)
          .text("Manufacturer", os.Manufacturer)
          .text("Organization", os.Organization)
          .text("UUID", os.UUID);
    }
  }
  return out;
}

}  // namespace device_info
