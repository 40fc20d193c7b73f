#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace fault_test {

// A small tmpfs mounted for one test on a fresh folder, or on the folder `at` (made when
// missing, and then removed again), unmounted when the object goes. Needs the right to mount
// (root in the test container); without it, mounted() is false and why() says what the kernel
// answered.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes, const QString& at = {});
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return _mounted; }
  QString why() const { return _why; }
  QString path() const { return _path; }

  // Fills the disk with a file "filler" until only about `bytesLeft` remain free.
  void fill(std::uint64_t bytesLeft);
  // Removes the filler.
  void makeRoom();
  std::uint64_t freeBytes() const;

 private:
  QTemporaryDir _dir;
  QString _path;
  bool _madeFolder = false;
  bool _mounted = false;
  QString _why;
};

}  // namespace fault_test
