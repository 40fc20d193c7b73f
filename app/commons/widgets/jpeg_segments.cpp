#include "commons/widgets/jpeg_segments.h"

#include <optional>

namespace jpeg_segments {

namespace {

constexpr unsigned char kMarkerByte = 0xFF;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kEndOfImage = 0xD9;

unsigned char byteAt(QByteArrayView bytes, qsizetype at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The code of the next marker from `at` on, `at` left just after it; none when the bytes end
// first. As the decoder does: bytes up to a marker byte are passed over, and so are the fill
// bytes after it, and a marker byte followed by zero is coded data, not a marker.
std::optional<unsigned char> nextMarker(QByteArrayView bytes, qsizetype& at) {
  while (true) {
    const qsizetype found = bytes.indexOf(char(kMarkerByte), at);
    if (found < 0) return std::nullopt;
    at = found + 1;
    while (at < bytes.size() && byteAt(bytes, at) == kMarkerByte) ++at;
    if (at >= bytes.size()) return std::nullopt;
    const unsigned char code = byteAt(bytes, at++);
    if (code != 0) return code;
  }
}

// Whether the decoder reads a marker as the head of a segment with a length, which it skips
// whole: frames, tables, restart intervals, scans, application data and comments. Any other
// marker stands alone, or ends the decoding with an error; the search for markers goes on right
// after it, so that nothing the decoder could meet is passed over.
bool hasLength(unsigned char code) {
  return (code >= 0xC0 && code <= 0xCF) || (code >= 0xDA && code <= 0xDD) ||
         (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

}  // namespace

Census count(QByteArrayView bytes) {
  Census census;
  qsizetype at = 2;  // after the start-of-image marker
  while (std::optional<unsigned char> code = nextMarker(bytes, at)) {
    if (*code == kEndOfImage) break;
    if (!hasLength(*code)) continue;
    if (at + 2 > bytes.size()) break;
    const qsizetype length = (qsizetype(byteAt(bytes, at)) << 8) | byteAt(bytes, at + 1);
    ++census.segments;
    if (*code == kStartOfScan) ++census.scans;
    // A length shorter than its own two bytes skips nothing. A scan's coded data follows its
    // header: the search for the next marker passes over it.
    if (length >= 2) at += length;
  }
  return census;
}

}  // namespace jpeg_segments
