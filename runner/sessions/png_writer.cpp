#include "sessions/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// The libpng part, free of C++ objects with destructors: libpng reports errors by a long jump
// back into this function. Returns the failure text, or null on success.
const char* WritePng(std::FILE* file, png_bytepp rows, int width, int height, int transforms,
                     int color_type) {
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return "png_create_write_struct failed";
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return "png_create_info_struct failed";
  }
  if (setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    return "Error during init_io";
  }
  png_init_io(writer, file);
  png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(writer, info, rows);
  png_write_png(writer, info, transforms, nullptr);
  png_destroy_write_struct(&writer, &info);
  return nullptr;
}

}  // namespace

void SavePng(const std::uint8_t* pixels, int width, int height, const std::string& path,
             int transforms, int color_type) {
  int bytes_per_pixel = 0;
  if (color_type == PNG_COLOR_TYPE_RGBA) bytes_per_pixel = 4;
  if (color_type == PNG_COLOR_TYPE_RGB) bytes_per_pixel = 3;
  if (bytes_per_pixel == 0 || pixels == nullptr || width <= 0 || height <= 0) {
    throw PngWriteError("Pixels type invalid");
  }

  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  const std::size_t stride = static_cast<std::size_t>(width) * bytes_per_pixel;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = const_cast<png_bytep>(pixels + row * stride);
  }

  // Written beside the target and renamed over it once whole: a failure (a full disk) leaves
  // no part of a picture under its name and an earlier picture of that name as it was.
  const std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) throw PngWriteError("Failed to open file for writing");
  const char* failure = WritePng(file, rows.data(), width, height, transforms, color_type);
  if (std::fclose(file) != 0 && failure == nullptr) failure = "Error during init_io";
  if (failure == nullptr && std::rename(partial.c_str(), path.c_str()) != 0) {
    failure = "Error during init_io";
  }
  if (failure != nullptr) {
    std::remove(partial.c_str());
    throw PngWriteError(failure);
  }
}
