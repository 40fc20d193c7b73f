#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>
#include <algorithm>

namespace test_support {

// Bits written into a JPEG scan's coded data: a byte of all ones is followed by a stuffed zero,
// and the last byte is filled up with ones.
class ScanBits {
 public:
  void put(unsigned value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      _byte = (_byte << 1) | ((value >> bit) & 1U);
      if (++_filled == 8) flush();
    }
  }
  QByteArray finish() {
    if (_filled > 0) put(0xFF, 8 - _filled);
    return _bytes;
  }

 private:
  void flush() {
    _bytes.append(char(_byte));
    if (_byte == 0xFF) _bytes.append('\0');
    _byte = 0;
    _filled = 0;
  }
  QByteArray _bytes;
  unsigned _byte = 0;
  int _filled = 0;
};

inline void appendSegment(QByteArray& jpeg, unsigned char marker, const QByteArray& body) {
  jpeg.append(char(0xFF));
  jpeg.append(char(marker));
  const int length = int(body.size()) + 2;
  jpeg.append(char(length >> 8));
  jpeg.append(char(length & 0xFF));
  jpeg += body;
}

// The parts of a grey progressive JPEG of `size`: its head (start of image, `padding` bytes of
// application data, tables and frame), its scans and its end. Every scan after the first (which
// codes the average of each 8 × 8 block as 0) codes all other values of every block as zero in
// a few runs of a few bytes: however many scans, the picture is a flat grey one, and each scan
// costs a decoder a pass over every block of the picture.
struct ProgressiveJpeg {
  QByteArray head;
  QByteArray firstScan;
  QByteArray nextScan;  // as often as wanted
  QByteArray end = QByteArray("\xFF\xD9", 2);

  explicit ProgressiveJpeg(QSize size, qint64 padding = 0) {
    head = QByteArray("\xFF\xD8", 2);
    for (qint64 left = padding; left > 0;) {
      const qint64 part = std::min<qint64>(left, 65533);
      appendSegment(head, 0xEF, QByteArray(part, '\0'));  // application data nobody reads
      left -= part;
    }
    appendSegment(head, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    QByteArray frame;
    frame.append(char(8));
    frame.append(char(size.height() >> 8)).append(char(size.height() & 0xFF));
    frame.append(char(size.width() >> 8)).append(char(size.width() & 0xFF));
    frame.append(QByteArray("\x01\x01\x11\x00", 4));  // one component, no subsampling
    appendSegment(head, 0xC2, frame);
    // Averages: one code, "0", for a difference of 0.
    QByteArray averages(17, '\0');
    averages[1] = 1;
    averages.append('\0');
    appendSegment(head, 0xC4, averages);
    // The other values: an end-of-band run of each length class 0 to 14, a 4-bit code each.
    QByteArray runs(17, '\0');
    runs[0] = 0x10;
    runs[4] = 15;
    for (int kind = 0; kind <= 14; ++kind) runs.append(char(kind << 4));
    appendSegment(head, 0xC4, runs);

    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    ScanBits averageBits;
    for (qint64 block = 0; block < blocks; ++block) averageBits.put(0, 1);
    firstScan = scanHead(0, 0) + averageBits.finish();
    ScanBits runBits;
    for (qint64 left = blocks; left > 0;) {
      const qint64 run = std::min<qint64>(left, 32767);
      int kind = 0;
      while ((qint64(2) << kind) <= run) ++kind;
      runBits.put(unsigned(kind), 4);
      runBits.put(unsigned(run - (qint64(1) << kind)), kind);
      left -= run;
    }
    nextScan = scanHead(1, 63) + runBits.finish();
  }

  // The file with `scans` scans in all.
  QByteArray bytes(int scans) const {
    QByteArray jpeg = head + firstScan;
    jpeg.reserve(jpeg.size() + nextScan.size() * std::max(scans - 1, 0) + end.size());
    for (int scan = 1; scan < scans; ++scan) jpeg += nextScan;
    return jpeg + end;
  }

  // As many scans as fit in `bytes` bytes.
  int scansWithin(qint64 bytes) const {
    return int(1 + (bytes - head.size() - firstScan.size() - end.size()) / nextScan.size());
  }

 private:
  static QByteArray scanHead(int from, int to) {
    QByteArray scan;
    scan.append(char(1)).append(char(1)).append('\0');  // component 1, tables 0
    scan.append(char(from)).append(char(to)).append('\0');
    QByteArray segment;
    appendSegment(segment, 0xDA, scan);
    return segment;
  }
};

}  // namespace test_support
