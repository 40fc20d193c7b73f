#include "commons/widgets/png_chunks.h"

#include <QtEndian>
#include <array>

namespace png_chunks {

namespace {

constexpr qsizetype kSignatureBytes = 8;
// Length, type, and after the data its CRC.
constexpr qsizetype kChunkHeadBytes = 8;
constexpr qsizetype kChunkOverheadBytes = 12;

bool isCritical(QByteArrayView type) {
  // The case of a type's first letter tells: upper case for a critical chunk.
  return (static_cast<unsigned char>(type[0]) & 0x20) == 0;
}

bool shapesPixels(QByteArrayView type) {
  static constexpr std::array<QByteArrayView, 5> kKept{"tRNS", "gAMA", "cHRM", "sRGB", "sBIT"};
  if (isCritical(type)) return true;
  for (QByteArrayView kept : kKept) {
    if (type == kept) return true;
  }
  return false;
}

}  // namespace

std::optional<QByteArray> pixelChunksOnly(QByteArrayView bytes) {
  QByteArray kept;
  bool leftOut = false;
  qsizetype at = kSignatureBytes;
  qsizetype copiedTo = 0;  // the bytes before it are in `kept`, or were left out
  // Copies the bytes from copiedTo up to `to`, unless nothing was left out yet (then the copy
  // is made only once something is).
  const auto keepUpTo = [&](qsizetype to) {
    if (leftOut) kept.append(bytes.sliced(copiedTo, to - copiedTo));
    copiedTo = to;
  };
  while (at + kChunkHeadBytes <= bytes.size()) {
    const qint64 length = qFromBigEndian<quint32>(bytes.data() + at);
    const QByteArrayView type = bytes.sliced(at + 4, 4);
    const qint64 end = at + kChunkOverheadBytes + length;
    if (end > bytes.size()) break;
    if (shapesPixels(type)) {
      keepUpTo(qsizetype(end));
    } else {
      if (!leftOut) {
        leftOut = true;
        kept.reserve(bytes.size());
        kept.append(bytes.first(at));
      }
      copiedTo = qsizetype(end);
    }
    at = qsizetype(end);
    if (type == "IEND") return leftOut ? std::optional(kept) : std::nullopt;
  }
  if (!leftOut) return std::nullopt;
  keepUpTo(bytes.size());
  return kept;
}

}  // namespace png_chunks
