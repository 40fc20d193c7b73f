#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Raised when a PNG file cannot be written; what() is one of "Pixels type invalid", "Failed to
// open file for writing", "png_create_write_struct failed", "png_create_info_struct failed"
// and "Error during init_io".
class PngWriteError : public std::runtime_error {
 public:
  explicit PngWriteError(const char* what, int error = 0)
      : std::runtime_error(what), _error(error) {}

  // The system's error number of the step that failed (ENOSPC for a full disk), 0 when none.
  int error() const { return _error; }
  // The disk (or the user's quota on it) had no room left for the picture.
  bool diskFull() const;
  // The failure would come back on the next try, until the user changes something: a full
  // disk, a name too long for the file system, a folder that cannot be written (no right to
  // it, a read-only file system, a file in its place or missing).
  bool lasting() const;

 private:
  int _error;
};

// What SavePng appends to a path for the file it writes before renaming it into place.
inline constexpr char kPartSuffix[] = ".part";

// Writes one 8-bit PNG file of width × height pixels, rows top-down and tightly packed: 4 bytes
// a pixel for colour type RGBA (6), 3 for RGB (2); other colour types are refused. transforms
// are libpng's write transformations (PNG_TRANSFORM_BGR for blue-first pixels). The file is
// written under `path` with kPartSuffix appended, flushed to disk and renamed to `path` once whole,
// replacing an existing file (never removed first); a failure removes the part and leaves an
// existing file as it was.
void SavePng(const std::uint8_t* pixels, int width, int height, const std::string& path,
             int transforms, int color_type);
