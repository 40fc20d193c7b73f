#include "sessions/screenshot.h"

#include <png.h>
#include <spdlog/spdlog.h>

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
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return text;
}

}  // namespace

std::string ScreenshotFileName(const std::string& name, const std::string& code,
                               const std::string& local_time) {
  return FileNamePart(name) + "@" + local_time + "-" + FileNamePart(code) + ".png";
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
    if (!error.diskFull()) throw;
    spdlog::error("screenshot of {} not saved: no room left on the disk", name);
    ReportScreenshotNotSaved(name);
    return false;
  }
}

void ShowScreenshotFolder() { OpenFolderAndSelect(MakeAppPathW({kFolder}, true)); }
