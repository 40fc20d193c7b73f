#include "commons/widgets/png_chunks.h"

#include <QtEndian>
#include <array>
#include <utility>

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

struct KeptAncillary {
  QByteArrayView type;
  qint64 maxLength;
};

// The ancillary chunks kept, each with the most data its kind holds: an alpha for each of a
// palette's 256 colours (or one grey or red, green and blue sample of 16 bits), one gamma, eight
// chromaticity numbers, one rendering intent, a count of bits for each of at most four channels.
constexpr std::array<KeptAncillary, 5> kKeptAncillary{{
    {"tRNS", 256},
    {"gAMA", 4},
    {"cHRM", 32},
    {"sRGB", 1},
    {"sBIT", 4},
}};

// What is done with a chunk of `type` and `length` bytes of data.
enum class Fate { keep, leaveOut, refuse };

// The kinds of kept ancillary chunk met so far, a bit each (by their place in kKeptAncillary).
using Met = unsigned;
static_assert(kKeptAncillary.size() <= sizeof(Met) * 8);

// A kept ancillary chunk is kept once: the decoder warns of every copy after the first (and
// writes each warning out), so that a file of nothing but copies costs a line of text for each
// few bytes of it.
Fate fateOf(QByteArrayView type, qint64 length, Met& met) {
  if (isCritical(type)) return Fate::keep;
  for (std::size_t kind = 0; kind < kKeptAncillary.size(); ++kind) {
    const KeptAncillary& kept = kKeptAncillary[kind];
    if (type != kept.type) continue;
    if (length > kept.maxLength) return Fate::refuse;
    const Met bit = Met(1) << kind;
    if ((met & bit) != 0) return Fate::leaveOut;
    met |= bit;
    return Fate::keep;
  }
  return Fate::leaveOut;
}

}  // namespace

PixelChunks pixelChunksOnly(QByteArrayView bytes) {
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
  // Leaves out the bytes from `at` up to `to`, starting the copy if this is the first time.
  const auto leaveOut = [&](qsizetype to) {
    if (!leftOut) {
      leftOut = true;
      kept.reserve(bytes.size());
      kept.append(bytes.first(at));
    }
    copiedTo = to;
  };
  const auto copy = [&] { return PixelChunks{PixelChunks::Kind::copy, std::move(kept)}; };
  Met met = 0;
  while (at + kChunkHeadBytes <= bytes.size()) {
    const qint64 length = qFromBigEndian<quint32>(bytes.data() + at);
    const QByteArrayView type = bytes.sliced(at + 4, 4);
    const qint64 end = at + kChunkOverheadBytes + length;
    if (end > bytes.size()) {
      // The file ends here: neither this chunk nor what follows it is kept.
      leaveOut(bytes.size());
      return copy();
    }
    switch (fateOf(type, length, met)) {
      case Fate::keep:
        keepUpTo(qsizetype(end));
        break;
      case Fate::leaveOut:
        leaveOut(qsizetype(end));
        break;
      case Fate::refuse:
        return {PixelChunks::Kind::refused, {}};
    }
    at = qsizetype(end);
    if (type == "IEND") return leftOut ? copy() : PixelChunks{};
  }
  if (!leftOut) return {};
  keepUpTo(bytes.size());
  return copy();
}

}  // namespace png_chunks
