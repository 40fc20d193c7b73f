#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Raised when a PNG file cannot be written; what() is one of "Pixels type invalid", "Failed to
// open file for writing", "png_create_write_struct failed", "png_create_info_struct failed"
// and "Error during init_io".
class PngWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes one 8-bit PNG file of width × height pixels, rows top-down and tightly packed: 4 bytes
// a pixel for colour type RGBA (6), 3 for RGB (2); other colour types are refused. transforms
// are libpng's write transformations (PNG_TRANSFORM_BGR for blue-first pixels). The file is
// written under "<path>.part" and renamed to `path` once whole, replacing an existing file; a
// failure removes the part and leaves an existing file as it was.
void SavePng(const std::uint8_t* pixels, int width, int height, const std::string& path,
             int transforms, int color_type);
