#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

// Pictures that come from outside (banners, goods, avatars, icons), decoded no larger than they
// are shown. Only raster pictures are taken, their format told by their first bytes (never by
// an address or a content type): a vector picture describes its own drawing, which may cost any
// memory and time whatever size it declares, so it is refused before it is parsed. A picture
// whose full size is beyond any real banner or icon is refused from its header, before a pixel
// of it is decoded (a GIF file by its logical screen, which its decoder fills), and so is a JPEG
// file with more scans or segments than any real picture has (a decoder goes over the whole
// picture once for each scan, however few bytes the scan takes). A PNG file is decoded from its
// pixel chunks alone (see png_chunks): its texts, profile and chunks of its own cost the decoder
// any memory and show nothing; it ends where a chunk claims more bytes than are left. What comes
// out is bounded as well: a picture beyond the size bound is refused, and one larger than its
// shown size is scaled down to it. Safe on any thread.
namespace picture_decoding {

inline constexpr int kMaxSide = 8192;
inline constexpr qint64 kMaxPixels = 4096LL * 4096;
// A progressive JPEG as encoders write it has about ten scans, and any JPEG a few dozen segments
// at most (tables, metadata, a colour profile in parts of 64 KiB). Ten times as many scans leave
// room for any encoder's choices and bound a decoding at a hundred passes over the picture; the
// segments are bounded too, since the reader keeps each comment as a text of the picture.
inline constexpr int kMaxJpegScans = 100;
inline constexpr int kMaxJpegSegments = 1000;
// Qt's own bound on what one of its readers allocates (set for the process by the first
// decoding): what the largest picture within the size bound takes in the widest pixel Qt decodes
// into, 16 bits a channel (8 bytes a pixel). The bound is Qt's for every reader of the process, so
// it leaves room for the user's own pictures, which are not bounded as these are.
inline constexpr int kAllocationLimitMiB = int(kMaxPixels * 8 / (1024 * 1024));

// The image format name ("png", "jpeg", "gif", "bmp" or "webp") of the raster picture the bytes
// begin with; empty for anything else, vector pictures included.
QByteArray rasterFormat(const QByteArray& bytes);

// `bytes` decoded to fit within `shown` (device pixels), its proportions kept and never
// enlarged; a null image when the bytes are no raster picture, the picture is too large (by its
// header or by what came out), or it is a JPEG file of more scans or segments than the bounds
// above. A decoder's failure to allocate (std::bad_alloc) is thrown: its caller ends it.
QImage decodeToFit(const QByteArray& bytes, QSize shown);

// Runs at the start of every decoding, on its thread, with the bytes to be decoded (none by
// default): a test makes a decoding fail as one that runs out of memory does, by throwing from
// it, without needing the gigabytes. Set it while no decoding runs.
using DecodeHook = std::function<void(const QByteArray& bytes)>;
void setDecodeHook(DecodeHook hook);

}  // namespace picture_decoding
