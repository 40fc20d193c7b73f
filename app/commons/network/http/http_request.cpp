/*
 * Turns a request's JSON values into the bytes to send, and an answer's bytes back into JSON.
 * encodeQuery walks the members of the query in order and hands each to appendPair, which recurses
 * through arrays and objects until scalarText and appendComponent write a single value. Bodies
 * skip that path: they travel as JSON or as plain text in both directions.
 */
#include "commons/network/http/http_request.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Letters, digits and -_.!~*'() stay; a blank becomes "+"; every other byte of the UTF-8 text
// is percent-encoded.
void appendComponent(QByteArray& out, const QByteArray& utf8) {
  static const char hex[] = "0123456789ABCDEF";
  for (const char c : utf8) {
    // Where char is signed, a byte above 0x7f would be negative and byte >> 4 would index outside
    // hex. "é" (C3 A9) becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || QByteArrayView("-_.!~*'()").contains(c)) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0f];
    }
  }
}

// Numbers as the service expects them: integers plain, reals always with a fraction ("1.0").
std::string numberText(const nlohmann::ordered_json& value) {
  if (!value.is_number_float()) return value.dump();
  const double number = value.get<double>();
  // Below 1e21 the fixed form has at most 21 digits and a sign, so it fits the buffer. 5.0 gives
  // "5.0", while 1e21 takes the shortest form below, "1e+21".
  if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e21) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    return std::string(buffer, end.ptr) + ".0";
  }
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, end.ptr);
}

QByteArray scalarText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return QByteArray::fromStdString(value.get<std::string>());
  if (value.is_number()) return QByteArray::fromStdString(numberText(value));
  return QByteArray::fromStdString(value.dump());  // booleans; nested values as JSON
}

QByteArray component(const std::string& text) {
  QByteArray out;
  appendComponent(out, QByteArray::fromStdString(text));
  return out;
}

// `key` is already encoded; the brackets of nested keys stay literal.
void appendPair(QByteArray& out, const QByteArray& key, const nlohmann::ordered_json& value) {
  // An array repeats its key: a = [1, 2] gives "a=1&a=2". An empty array or object adds nothing,
  // not even the key.
  if (value.is_array()) {
    for (const auto& element : value) appendPair(out, key, element);
    return;
  }
  if (value.is_object()) {
    for (const auto& [subkey, subvalue] : value.items()) {
      // f = {"x y": 1} gives "f[x+y]=1".
      appendPair(out, key + '[' + component(subkey) + ']', subvalue);
    }
    return;
  }
  if (!out.isEmpty()) out += '&';
  out += key;
  // Null leaves the bare key, "a", while an empty string gives "a=".
  if (value.is_null()) return;
  out += '=';
  appendComponent(out, scalarText(value));
}

}  // namespace

void HttpRequest::setHeader(const QString& name, const QString& value) {
  // A match is overwritten in place, so the header keeps its position and the spelling of its
  // name.
  for (auto& header : headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

QString HttpRequest::header(const QString& name) const {
  for (const auto& header : headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
  }
  return {};
}

QByteArray encodeQuery(const nlohmann::ordered_json& query) {
  QByteArray out;
  if (!query.is_object()) return out;
  for (const auto& [key, value] : query.items()) {
    appendPair(out, component(key), value);
  }
  return out;
}

QByteArray encodeBody(const nlohmann::ordered_json& body) {
  if (body.is_null()) return {};
  // A string goes out as its own text, without JSON quotes or escapes.
  if (body.is_string()) return QByteArray::fromStdString(body.get<std::string>());
  return QByteArray::fromStdString(body.dump());
}

nlohmann::ordered_json decodeBody(const QByteArray& bytes) {
  if (bytes.isEmpty()) return nullptr;
  // The last argument turns parse exceptions off: text that is not JSON gives a discarded value
  // and is returned below as a string.
  auto parsed = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!parsed.is_discarded()) return parsed;
  qsizetype kept = std::min(bytes.size(), kMaxKeptTextBytes);
  // A UTF-8 character (four bytes at most) whose last bytes lie beyond the cut is left out whole.
  const auto continues = [&bytes](qsizetype at) {
    return (static_cast<unsigned char>(bytes[at]) & 0xc0) == 0x80;
  };
  // With a cut after two bytes of a three-byte character, the third and second bytes are
  // continuations, so kept drops by two and ends before the lead byte. Three steps suffice for
  // four bytes and bound the loop on malformed text.
  for (int back = 0; back < 3 && kept > 0 && kept < bytes.size() && continues(kept); ++back) {
    --kept;
  }
  return QString::fromUtf8(bytes.constData(), kept).toStdString();
}
