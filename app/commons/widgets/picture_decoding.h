#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Pictures that come from outside (banners, goods, avatars, icons), decoded no larger than they
// are shown. Only raster pictures are taken, their format told by their first bytes (never by
// an address or a content type): a vector picture describes its own drawing, which may cost any
// memory and time whatever size it declares, so it is refused before it is parsed. A picture
// whose full size is beyond any real banner or icon is refused from its header, before a pixel
// of it is decoded, and so is a JPEG file with more scans or segments than any real picture has
// (a decoder goes over the whole picture once for each scan, however few bytes the scan takes).
// Safe on any thread.
namespace picture_decoding {

inline constexpr int kMaxSide = 8192;
inline constexpr qint64 kMaxPixels = 4096LL * 4096;
// A progressive JPEG as encoders write it has about ten scans, and any JPEG a few dozen segments
// at most (tables, metadata, a colour profile in parts of 64 KiB). Ten times as many scans leave
// room for any encoder's choices and bound a decoding at a hundred passes over the picture; the
// segments are bounded too, since the reader keeps each comment as a text of the picture.
inline constexpr int kMaxJpegScans = 100;
inline constexpr int kMaxJpegSegments = 1000;

// The image format name ("png", "jpeg", "gif", "bmp" or "webp") of the raster picture the bytes
// begin with; empty for anything else, vector pictures included.
QByteArray rasterFormat(const QByteArray& bytes);

// `bytes` decoded to fit within `shown` (device pixels), its proportions kept and never
// enlarged; a null image when the bytes are no raster picture, the picture is too large, or
// it is a JPEG file of more scans or segments than the bounds above.
QImage decodeToFit(const QByteArray& bytes, QSize shown);

}  // namespace picture_decoding
