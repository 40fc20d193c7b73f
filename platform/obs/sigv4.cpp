/*
 * Turns a request and a set of credentials into the Authorization header value of AWS Signature
 * Version 4. The request is first written in canonical form and hashed; that hash, the time and
 * the scope make up the string to sign, which is signed with a key derived from the secret, day,
 * region and service. The header list and the scope are each computed by one function used both in
 * the signed text and in the header, so the two cannot differ. The service repeats these steps on
 * what it receives, so the request must be sent with the same time, path, query and headers as
 * were signed.
 */
#include "sigv4.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "hashing.h"

namespace obs::sigv4 {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Trims the value and folds runs of spaces into one, as the canonical form asks.
std::string canonicalValue(std::string_view value) {
  // A space is only noted when seen and written before the next other character, so trailing
  // blanks vanish, and leading ones are never noted because out is still empty. "  a   b " becomes
  // "a b".
  std::string out;
  bool pendingSpace = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

// Header names in lower case, sorted, with repeated headers' values joined by ",".
std::map<std::string, std::string> canonicalHeaderMap(const Pairs& headers) {
  // The map keeps the names sorted by byte, which both the header lines and the signed header list
  // rely on.
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : headers) {
    auto [it, inserted] = out.try_emplace(lowerCase(name), canonicalValue(value));
    // Values join in the order the headers were given: "X-A: 1" followed by "x-a: 2" gives "x-a"
    // with "1,2".
    if (!inserted) it->second.append(",").append(canonicalValue(value));
  }
  return out;
}

}  // namespace

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes, such as %C3%A9. The
// hex digits are upper case, as the signature requires. With keepSlash false, "a b/c" becomes
// "a%20b%2Fc".
std::string uriEncode(std::string_view text, bool keepSlash) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isUnreserved(c) || (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0f]);
    }
  }
  return out;
}

std::string amzDate(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  // gmtime_r fills a local structure, where gmtime would share a static one between threads. The
  // result has to be UTC, as the "Z" in the text states.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::string canonicalQuery(const Pairs& query) {
  std::vector<std::pair<std::string, std::string>> encoded;
  encoded.reserve(query.size());
  for (const auto& [name, value] : query) {
    encoded.emplace_back(uriEncode(name, false), uriEncode(value, false));
  }
  // Sorting follows the encoding because the order is defined on encoded names: a name starting
  // with byte C3 becomes "%C3" and sorts before "a", though its raw byte would sort after it.
  // Equal names are ordered by value.
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [name, value] : encoded) {
    if (!out.empty()) out.push_back('&');
    // The "=" is written even when the value is empty, so a bare "uploads" is signed as
    // "uploads=".
    out += name + "=" + value;
  }
  return out;
}

std::string signedHeaders(const Request& request) {
  std::string out;
  for (const auto& entry : canonicalHeaderMap(request.headers)) {
    if (!out.empty()) out.push_back(';');
    out += entry.first;
  }
  return out;
}

std::string canonicalRequest(const Request& request) {
  std::string out = request.method + "\n";
  // An empty path is signed as "/", and slashes stay unescaped because they separate path
  // segments.
  out += uriEncode(request.path.empty() ? "/" : request.path, true) + "\n";
  out += canonicalQuery(request.query) + "\n";
  for (const auto& [name, value] : canonicalHeaderMap(request.headers)) {
    out += name + ":" + value + "\n";
  }
  // Each header line already ends in a newline, so this one makes the blank line that separates
  // the headers from the list of their names.
  out.append("\n").append(signedHeaders(request)).append("\n").append(request.payloadHash);
  return out;
}

std::string credentialScope(std::string_view date, const Credentials& credentials) {
  return std::string(date) + "/" + credentials.region + "/" + credentials.service + "/aws4_request";
}

std::string stringToSign(const Request& request, std::string_view amzDate,
                         const Credentials& credentials) {
  // The scope takes the day from the same timestamp, so "20150830T123600Z" gives "20150830" and
  // the two cannot disagree.
  return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" +
         credentialScope(amzDate.substr(0, 8), credentials) + "\n" +
         toHex(sha256(canonicalRequest(request)));
}

std::string signingKey(std::string_view secretAccessKey, std::string_view date,
                       std::string_view region, std::string_view service) {
  // Every step's key is wiped once it is no longer needed: none stays behind in freed memory.
  // The first is built in one allocation so that no partial copy of the secret is left over.
  std::string secretKey;
  const WipeOnExit wipeSecret(secretKey);
  secretKey.reserve(4 + secretAccessKey.size());
  secretKey.append("AWS4").append(secretAccessKey);
  // Each HMAC result is the key for the next step, so the final key is good only for this day,
  // region and service.
  std::string dateKey = hmacSha256(secretKey, date);
  const WipeOnExit wipeDate(dateKey);
  std::string regionKey = hmacSha256(dateKey, region);
  const WipeOnExit wipeRegion(regionKey);
  std::string serviceKey = hmacSha256(regionKey, service);
  const WipeOnExit wipeService(serviceKey);
  return hmacSha256(serviceKey, "aws4_request");
}

std::string signature(const Request& request, std::string_view amzDate,
                      const Credentials& credentials) {
  // The day used here must equal the one in the scope; both are cut from amzDate.
  std::string key = signingKey(credentials.secretAccessKey, amzDate.substr(0, 8),
                               credentials.region, credentials.service);
  const WipeOnExit wipeKey(key);
  return toHex(hmacSha256(key, stringToSign(request, amzDate, credentials)));
}

// The result contains the access key id and the signature but not the secret key, which enters
// only through the HMAC.
std::string authorization(const Request& request, std::string_view amzDate,
                          const Credentials& credentials) {
  return "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId + "/" +
         credentialScope(amzDate.substr(0, 8), credentials) +
         ", SignedHeaders=" + signedHeaders(request) +
         ", Signature=" + signature(request, amzDate, credentials);
}

}  // namespace obs::sigv4
