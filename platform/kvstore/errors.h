#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kvstore {

// Bytes that do not form a valid value or box file (truncated, unknown tag, wrong kind).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A box file exists but cannot be read; `path()` names it. The box is not opened. Thrown as
// such when the file could not be opened or read (no right to read it, an I/O error): what it
// holds is unknown and may well be fine.
class BoxReadError : public std::runtime_error {
 public:
  BoxReadError(std::filesystem::path path, const std::string& reason)
      : std::runtime_error(path.filename().string() + ": " + reason), _path(std::move(path)) {}
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

// A box file was read whole, but its bytes are not a box of the type asked for (damaged, cut
// short, not a box file, entries of another type).
class BoxCorruptError : public BoxReadError {
 public:
  using BoxReadError::BoxReadError;
};

}  // namespace kvstore
