#pragma once

#include <cstdint>
#include <string>

namespace obs {

// A local file opened for reading, with the size and change time it had when opened.
class LocalFile {
 public:
  LocalFile() = default;
  ~LocalFile();
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // False with an error text when the path cannot be opened as a regular file.
  bool open(const std::string& path, std::string& error);
  // Whether the file still has the size and change time it had when opened.
  bool unchanged() const;
  // Reads exactly `size` bytes at `offset`; false with errno set or 0 when the file is shorter.
  bool readAt(void* buffer, size_t size, uint64_t offset) const;

  int fd() const { return _fd; }
  uint64_t size() const { return _size; }
  int64_t mtimeNs() const { return _mtimeNs; }

 private:
  int _fd = -1;
  uint64_t _size = 0;
  int64_t _mtimeNs = 0;
};

}  // namespace obs
