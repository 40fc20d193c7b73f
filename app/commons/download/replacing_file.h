#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <ctime>

// A file that replaces its target only once it is whole: written as a part file of a name of
// its own in the target's folder (download_parts), flushed to disk, then renamed over the
// target (which is never removed first), and the folder flushed too. A crash at any moment
// leaves the old file or the new one under the target's name, never neither and never a part
// of one. Two of them for one target each write their own part, and a file of the user's
// beside the target (say "<target>.part") is never touched.
//
// What stood under a file's name at one moment, to tell later whether anyone put another file
// there or changed it: nothing, or a file (a link taken as itself, a folder told as one) of that
// identity, size and times.
struct FileState {
  bool exists = false;
  bool folder = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};  // also moves when the file is written to, renamed or its mode changed

  static FileState of(const QString& path);
  bool operator==(const FileState& other) const;
};

class ReplacingFile {
 public:
  explicit ReplacingFile(QString target);
  // An uncommitted part is removed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates a new part (the one of an earlier call is removed first): exclusively, never
  // through a link, and locked for as long as it is written. False when it cannot be made.
  bool open();
  // Appends to the part; false once any write came up short (a full disk).
  bool write(const QByteArray& bytes);
  // Flushes the part to disk and renames it over the target; false when a step failed, and the
  // part is gone then.
  bool commit();
  // As commit, except that a target that is no longer as it was (`before`) stays as it is, and
  // the part is then saved beside it under the first free name of "<name> (<n>).<extension>":
  // whoever put or changed that file (the user, another download) keeps it. So does a folder of
  // the target's name, whenever it came. A target gone since is no longer there to keep. Returns
  // the path the file was saved under; empty when a step failed, and the part is gone then.
  QString commitUnlessChanged(const FileState& before);
  // Removes the part; the target stays as it was.
  void discard();

  const QString& target() const { return _target; }
  // The part being written; empty before open and after commit or discard.
  const QString& partPath() const { return _partPath; }

 private:
  QString _target;
  QString _partPath;
  int _fd = -1;
  bool _failed = false;
};
