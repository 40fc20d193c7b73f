#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The chunks of a PNG file, told in one cheap pass over the bytes before a decoder is given
// them. Besides its pixels a PNG file may carry texts (packed ones among them), a colour profile
// and chunks of any kind of its own: a decoder unpacks and keeps every text it meets, a few
// kilobytes of which unpack to megabytes, so what they cost is told neither by how many there are
// nor by how many bytes they take. None of them shapes a pixel that is shown: the pictures from
// outside are drawn without colour management and their texts are never read.
namespace png_chunks {

// The PNG file `bytes` (which begin with its signature) with only the chunks that shape its
// pixels: every critical chunk (header, palette, image data, end, and any other a decoder must
// understand), its transparency, and the few fixed-size chunks that say how its colours are meant
// (gamma, chromaticities, the standard colour space, significant bits). Every other chunk (texts,
// profile, time, background, physical size, unknown ancillary chunks...) is left out; nothing
// after the end chunk is kept. None when the file holds only such chunks. A chunk that runs past
// the last byte is kept as it is, with whatever follows it, so that the decoder meets what it would
// have met.
std::optional<QByteArray> pixelChunksOnly(QByteArrayView bytes);

}  // namespace png_chunks
