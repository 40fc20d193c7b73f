#include "sessions/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Where libpng's output goes, and the system's error number of the write that failed.
struct PngOutput {
  std::FILE* file = nullptr;
  int error = 0;
};

void WriteBytes(png_structp writer, png_bytep data, png_size_t length) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(writer));
  if (std::fwrite(data, 1, length, output->file) != length) {
    output->error = errno;
    png_error(writer, "Write Error");
  }
}

void FlushBytes(png_structp writer) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(writer));
  if (std::fflush(output->file) != 0) {
    output->error = errno;
    png_error(writer, "Write Error");
  }
}

// The libpng part, free of C++ objects with destructors: libpng reports errors by a long jump
// back into this function. Returns the failure text, or null on success.
const char* WritePng(PngOutput* output, png_bytepp rows, int width, int height, int transforms,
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
  png_set_write_fn(writer, output, &WriteBytes, &FlushBytes);
  png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(writer, info, rows);
  png_write_png(writer, info, transforms, nullptr);
  png_destroy_write_struct(&writer, &info);
  return nullptr;
}

// Makes the rename of the picture durable: flushes the folder that holds `path`.
void SyncFolder(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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

  // Written beside the target, flushed to disk and renamed over it once whole: a failure (a
  // full disk) or a crash leaves no part of a picture under its name and an earlier picture of
  // that name as it was; the earlier picture is never removed first.
  const std::string partial = path + kPartSuffix;
  const int fd =
      ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  PngOutput output;
  output.file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (output.file == nullptr) {
    const int error = errno;
    if (fd >= 0) {
      ::close(fd);
      std::remove(partial.c_str());
    }
    throw PngWriteError("Failed to open file for writing", error);
  }
  const char* failure = WritePng(&output, rows.data(), width, height, transforms, color_type);
  int error = output.error;
  auto fail = [&failure, &error] {
    if (failure != nullptr) return;
    failure = "Error during init_io";
    error = errno;
  };
  if (failure == nullptr && (std::fflush(output.file) != 0 || ::fsync(fd) != 0)) fail();
  if (std::fclose(output.file) != 0) fail();
  if (failure == nullptr && std::rename(partial.c_str(), path.c_str()) != 0) fail();
  if (failure != nullptr) {
    std::remove(partial.c_str());
    throw PngWriteError(failure, error);
  }
  SyncFolder(path);
}

bool PngWriteError::diskFull() const { return _error == ENOSPC || _error == EDQUOT; }

bool PngWriteError::lasting() const {
  switch (_error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENAMETOOLONG:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case ENOENT:
    case ELOOP:
      return true;
    default:
      return false;
  }
}
