/*
 * Pulls single values out of S3's XML replies by plain text search and builds the one XML body the
 * client sends. A lookup finds an opening tag and its closing tag, then decodes the entities in
 * the text between them; no document tree is built and well-formedness is not checked. Writing
 * goes the other way: values are escaped and placed between fixed tags. The functions share no
 * state, so calls may come in any order and from any thread.
 */
#include "s3_xml.h"

#include <cstdint>

namespace obs {

namespace {

// Writes the code point as one to four UTF-8 bytes. The caller has already ruled out surrogates
// and values above 0x10FFFF, which this function would encode without complaint. For example 0xE9
// takes two bytes: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Decodes one character reference ("#65", "#x41") into out; false when it is not one.
bool decodeCharacterReference(std::string_view ref, std::string& out) {
  if (ref.size() < 2 || ref[0] != '#') return false;
  const bool hex = ref[1] == 'x' || ref[1] == 'X';
  std::string_view digits = ref.substr(hex ? 2 : 1);
  // Eight digits at most keep the sum within 32 bits, even for FFFFFFFF in hex, so the range check
  // below sees the true value and not a wrapped one.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t code = 0;
  for (char c : digits) {
    int value;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      value = c - 'A' + 10;
    } else {
      return false;
    }
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
  }
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  appendUtf8(out, code);
  return true;
}

std::string decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    const size_t end = text.find(';', i + 1);
    // The longest reference accepted, "&#x" with eight digits, has its semicolon 11 characters
    // after the ampersand. A semicolon farther off belongs to other text, and the ampersand is
    // kept as it stands.
    if (end == std::string_view::npos || end - i > 12) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string_view ref = text.substr(i + 1, end - i - 1);
    if (ref == "lt") {
      out.push_back('<');
    } else if (ref == "gt") {
      out.push_back('>');
    } else if (ref == "amp") {
      out.push_back('&');
    } else if (ref == "quot") {
      out.push_back('"');
    } else if (ref == "apos") {
      out.push_back('\'');
    } else if (!decodeCharacterReference(ref, out)) {
      // Nothing was appended for an unknown reference, so copying only the ampersand and going on
      // lets "&foo;" come out unchanged.
      out.push_back(text[i++]);
      continue;
    }
    i = end + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> xmlElementText(std::string_view xml, std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string open = "<";
  open.append(name);
  std::string close = "</";
  close.append(name).push_back('>');
  size_t from = 0;
  while (true) {
    const size_t start = xml.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t afterName = start + open.size();
    if (afterName >= xml.size()) return std::nullopt;
    const char next = xml[afterName];
    // The character after the name must end it: a search for "Key" would otherwise stop at
    // "<KeyCount>".
    if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '/') {
      from = afterName;  // a longer name that begins the same way
      continue;
    }
    const size_t tagEnd = xml.find('>', afterName);
    if (tagEnd == std::string_view::npos) return std::nullopt;
    if (xml[tagEnd - 1] == '/') return std::string();  // <Name/>
    // The text runs to the first closing tag of that name, and tags of other elements inside it
    // are returned as text.
    const size_t end = xml.find(close, tagEnd + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return decodeEntities(xml.substr(tagEnd + 1, end - tagEnd - 1));
  }
}

// Each input character is looked at once, so an ampersand added by an escape is not escaped again:
// "a<b" becomes "a&lt;b". Quotes stay as they are, which suits element text but not attribute
// values.
std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Parts are written in the order given, without sorting, so the caller has to pass them in
// ascending order. Quotes around an ETag pass through unchanged.
std::string completeMultipartBody(const std::vector<std::pair<int, std::string>>& parts) {
  std::string out = "<CompleteMultipartUpload>";
  for (const auto& [number, etag] : parts) {
    out += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>" + xmlEscape(etag) +
           "</ETag></Part>";
  }
  out += "</CompleteMultipartUpload>";
  return out;
}

}  // namespace obs
