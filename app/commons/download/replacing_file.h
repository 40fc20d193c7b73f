#pragma once

#include <QByteArray>
#include <QString>

// A file that replaces its target only once it is whole: written as "<target>.part" in the
// target's folder, flushed to disk, then renamed over the target (which is never removed
// first), and the folder flushed too. A crash at any moment leaves the old file or the new one
// under the target's name, never neither and never a part of one.
class ReplacingFile {
 public:
  explicit ReplacingFile(QString target);
  // An uncommitted part is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the part file, or empties one left by an earlier attempt; a link in its place is
  // not followed. False when it cannot be opened.
  bool open();
  // Appends to the part; false once any write came up short (a full disk).
  bool write(const QByteArray& bytes);
  // Flushes the part to disk and renames it over the target; false when a step failed, and the
  // part is gone then.
  bool commit();
  // Removes the part; the target stays as it was.
  void discard();

  const QString& target() const { return _target; }
  QString partPath() const { return _target + QStringLiteral(".part"); }

 private:
  QString _target;
  int _fd = -1;
  bool _failed = false;
};
