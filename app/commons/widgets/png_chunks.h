#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The chunks of a PNG file, told in one cheap pass over the bytes before a decoder is given
// them. Besides its pixels a PNG file may carry texts (packed ones among them), a colour profile
// and chunks of any kind of its own: a decoder unpacks and keeps every text it meets, a few
// kilobytes of which unpack to megabytes, so what they cost is told neither by how many there are
// nor by how many bytes they take. None of them shapes a pixel that is shown: the pictures from
// outside are drawn without colour management and their texts are never read.
namespace png_chunks {

// What a decoder is given of a PNG file.
struct PixelChunks {
  enum class Kind {
    whole,    // the file as it is: it holds only chunks that shape its pixels
    copy,     // `bytes`, the chunks kept
    refused,  // nothing: a chunk it keeps is longer than its kind can be
  };
  Kind kind = Kind::whole;
  QByteArray bytes;
};

// The PNG file `bytes` (which begin with its signature) with only the chunks that shape its
// pixels: every critical chunk (header, palette, image data, end, and any other a decoder must
// understand), its transparency, and the few fixed-size chunks that say how its colours are meant
// (gamma, chromaticities, the standard colour space, significant bits), the first of each kind
// (a decoder takes no other, and warns of each). Every other chunk (texts, profile, time,
// background, physical size, unknown ancillary chunks...) is left out; nothing after the end
// chunk is kept. A chunk that claims more bytes than are left ends the file: the
// copy stops before it, so that the decoder meets a file cut short, which fails at once (a
// decoder that met the chunk's length made room for all of it first, gigabytes for a few bytes).
// A file whose transparency or colour chunks are longer than their kind can be is refused.
PixelChunks pixelChunksOnly(QByteArrayView bytes);

}  // namespace png_chunks
