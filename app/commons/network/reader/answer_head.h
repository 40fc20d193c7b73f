#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <optional>

// The head of an answer, taken line by line as it arrives: its status, reason phrase and fields,
// within a bound on its bytes. A head is small (a few hundred bytes; a kilobyte or two with
// cookies); one that runs past the bound is a peer that sends head lines without end, and is
// refused as soon as it does rather than read on. Interim answers (1xx) are counted with the
// final one they precede and forgotten once it begins; a new status line after a final head (a
// redirect the reader follows) begins the next answer's head.
class AnswerHead {
 public:
  // Far above any honest head, far below what would cost the process anything.
  static constexpr qint64 kMaxBytes = 256 * 1024;

  enum class Taken {
    more,      // the head goes on
    ended,     // this was its blank last line
    tooLarge,  // it ran past kMaxBytes: refused
  };

  // One line as it arrived, with its line end.
  Taken take(QByteArrayView line);

  bool ended() const { return _ended; }
  // The bytes taken since this answer's head began, interim answers included.
  qint64 bytes() const { return _bytes; }
  int status() const { return _status; }
  const QByteArray& reason() const { return _reason; }
  // The first value of the field `name` (compared case-insensitively), or a null array.
  QByteArray field(QByteArrayView name) const;
  // The length the head announces for the body, when it announces a valid one.
  std::optional<qint64> contentLength() const;

 private:
  void begin(QByteArrayView statusLine);

  qint64 _bytes = 0;
  bool _ended = false;
  int _status = 0;
  QByteArray _reason;
  QList<QPair<QByteArray, QByteArray>> _fields;
};
