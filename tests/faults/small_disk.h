#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace fault_test {

// A small tmpfs mounted on a fresh folder for one test, unmounted when the object goes. Needs
// the right to mount (root in the test container); without it, mounted() is false and why()
// says what the kernel answered.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return _mounted; }
  QString why() const { return _why; }
  QString path() const { return _dir.path(); }

  // Fills the disk with a file "filler" until only about `bytesLeft` remain free.
  void fill(std::uint64_t bytesLeft);
  // Removes the filler.
  void makeRoom();
  std::uint64_t freeBytes() const;

 private:
  QTemporaryDir _dir;
  bool _mounted = false;
  QString _why;
};

}  // namespace fault_test
