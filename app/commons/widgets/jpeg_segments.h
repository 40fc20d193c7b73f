#pragma once

#include <QByteArrayView>

// The structure of a JPEG file as its decoder walks it, told in one cheap pass over the bytes
// before the decoder is given them: how many scans and how many segments it would meet. A
// decoder of progressive pictures goes over the whole picture once for every scan, however few
// bytes the scan has, so the count of scans tells what a decoding would cost long before it
// starts.
namespace jpeg_segments {

struct Census {
  int scans = 0;     // start-of-scan segments
  int segments = 0;  // segments with a length, scans included
};

// The census of the JPEG file `bytes` (which begin with its start-of-image marker), from its
// start up to its end-of-image marker or its last byte. It follows the decoder's own rules: a
// segment with a length is skipped whole, so a marker inside one counts for nothing; between
// segments, and in a scan's coded data, stray bytes, fill bytes, stuffed zeros and restart
// markers are passed over until the next marker.
Census count(QByteArrayView bytes);

}  // namespace jpeg_segments
