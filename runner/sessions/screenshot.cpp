/*
 * Turns a captured BGRA frame into a PNG under the application folder and decides which write
 * failures end a request. TakeScreenshot wraps SaveScreenshot, which builds the name with
 * ScreenshotFileName, lets MakeAppPath create the folder and passes the pixels to SavePng. A
 * lasting PngWriteError is logged, reported and turned into false; every other exception travels
 * on to the caller.
 */
#include "sessions/screenshot.h"

#include <png.h>
#include <spdlog/spdlog.h>

#include <system_error>

#include "sessions/png_writer.h"
#include "sessions/screenshot_failures.h"
#include "utils/app_path.h"
#include "utils/format_now.h"
#include "utils/open_folder.h"

namespace {

constexpr char kFolder[] = "screenshot/";
constexpr char kTimeFormat[] = "%Y-%m-%d-%H-%M-%S";

std::string FileNamePart(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned: where char is signed, the bytes of a multi-byte UTF-8 character would
    // be negative, count as below 0x20 and be replaced.
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return text;
}

// The longest start of the text of at most `bytes` bytes that ends at a character's boundary.
std::string Utf8Prefix(const std::string& text, std::size_t bytes) {
  // Besides saving work, this keeps text[bytes] below in range. Cutting "aé" (61 C3 A9) to 2 bytes
  // finds A9 at index 2, steps back to C3 at index 1 and returns "a".
  if (text.size() <= bytes) return text;
  // A continuation byte (10xxxxxx) is the middle of a character: the cut moves before it.
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string ScreenshotFileName(const std::string& name, const std::string& code,
                               const std::string& local_time) {
  const std::string rest = "@" + local_time + "-" + FileNamePart(code) + ".png";
  // sizeof counts the suffix's terminating zero, hence the minus one.
  const std::size_t room = kMaxFileNameBytes - (sizeof(kPartSuffix) - 1);
  // With a 10-byte code, rest is 1 + 19 + 1 + 10 + 4 = 35 bytes and the name gets room - 35. The
  // comparison prevents the unsigned subtraction from wrapping when a long code leaves nothing.
  const std::size_t name_room = rest.size() < room ? room - rest.size() : 0;
  return Utf8Prefix(FileNamePart(name), name_room) + rest;
}

std::string SaveScreenshot(const std::uint8_t* bgra, int width, int height, const std::string& name,
                           const std::string& code) {
  const std::string path =
      MakeAppPath({kFolder, ScreenshotFileName(name, code, FormatNow(kTimeFormat, false))}, true);
  SavePng(bgra, width, height, path, PNG_TRANSFORM_BGR, PNG_COLOR_TYPE_RGBA);
  return path;
}

bool TakeScreenshot(const std::uint8_t* bgra, int width, int height, const std::string& name,
                    const std::string& code) {
  try {
    SaveScreenshot(bgra, width, height, name, code);
    return true;
  } catch (const PngWriteError& error) {
    if (!error.lasting()) throw;
    if (error.diskFull()) {
      spdlog::error("screenshot of {} not saved: no room left on the disk", name);
      ReportScreenshotNotSaved(name, ScreenshotFailure::kDiskFull);
    } else {
      spdlog::error("screenshot of {} not saved: {}: {}", name, error.what(),
                    std::error_code(error.error(), std::generic_category()).message());
      ReportScreenshotNotSaved(name, ScreenshotFailure::kNotWritable);
    }
    return false;
  }
}

void ShowScreenshotFolder() { OpenFolderAndSelect(MakeAppPathW({kFolder}, true)); }
