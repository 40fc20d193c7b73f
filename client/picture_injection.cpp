/*
 * Carries a picture from the host's chooser to a phone along two routes. injectNv12Picture checks
 * the extension, writes a rotated and fitted bitmap and its NV12 form into a temporary folder,
 * then sends the NV12 bytes to the vendor client. injectJpegPicture re-encodes the choice as JPEG
 * where needed and sends it through the streaming player's data source. Both read the final file
 * fully into memory before sending, and the temporary folder is removed when the function returns.
 */
#include "picture_injection.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <optional>
#include <vector>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "nv12.h"
#include "picture_host.h"
#include "picture_transform.h"

namespace lumo_client {

namespace {

const LumoPictureFilter kPictureFilters[] = {
    {"图片文件 (*.BMP;*.JPG;*.PNG;*.GIF)", "*.BMP;*.JPG;*.JPEG;*.PNG;*.GIF"},
    {"所有文件 (*.*)", "*.*"},
};

const LumoPictureFilter kJpegPictureFilters[] = {
    {".png", "*.png"},
    {".jpeg", "*.jpeg"},
    {".jpg", "*.jpg"},
    {".bmp", "*.bmp"},
};

QString qPath(const std::string& path) { return QString::fromStdString(path); }

// The whole file, or nothing when it cannot be read or is too long for one picture call.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
  QFile file(qPath(path));
  // The send calls take a 32-bit length, so a longer file is refused rather than cut.
  if (!file.open(QIODevice::ReadOnly) || file.size() > INT32_MAX) return std::nullopt;
  QByteArray bytes = file.readAll();
  // readAll returns what it got on a read error; the size comparison catches a partial read.
  if (bytes.size() != file.size()) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string fileNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string choosePictureFile() {
  LumoPictureFileRequest request{"", kPictureFilters, static_cast<int>(std::size(kPictureFilters)),
                                 0};
  std::string path = askHostForPictureFile(request);
  if (path.empty()) return {};
  if (!isSupportedPictureFile(path)) {
    std::cerr << "选择的文件不是支持的图片格式！" << std::endl;
    return {};
  }
  return path;
}

bool isSupportedPictureFile(const std::string& path) {
  auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot);
  // Lowers ASCII letters only, so ".JPG" matches ".jpg" and UTF-8 bytes stay unchanged.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  for (const char* supported : {".bmp", ".jpg", ".jpeg", ".png", ".gif"}) {
    if (extension == supported) return true;
  }
  return false;
}

// "/a/cat.png" with folder "/tmp/x" gives "/tmp/x/cat_argb.bmp" and "/tmp/x/cat_nv12.yuv".
// Preparation and sending both derive the names here, so they must stay in step.
InjectionFiles injectionFilesFor(const std::string& path, const std::string& folder) {
  std::string name = fileNameOf(path);
  std::string base = folder + "/" + name.substr(0, name.rfind('.'));
  return {base + "_argb.bmp", base + "_nv12.yuv"};
}

bool preparePictureForInjection(const std::string& path, const std::string& folder) {
  QFile picture(qPath(path));
  // Opened only to report an unreadable file early; the later steps open it again by path.
  if (!picture.open(QIODevice::ReadOnly)) {
    std::cerr << "文件不存在: " << path << std::endl;
    return false;
  }
  picture.close();
  InjectionFiles files = injectionFilesFor(path, folder);
  return rotateAndFitPicture(path, files.argbBmp) &&
         convertBmpToNv12File(files.argbBmp, files.nv12);
}

// Returns the chosen file as it is, in whatever format; injectJpegPicture does the conversion.
std::string choosePictureAsJpeg() {
  LumoPictureFileRequest request{"请选择图片", kJpegPictureFilters,
                                 static_cast<int>(std::size(kJpegPictureFilters)), 0};
  return askHostForPictureFile(request);
}

bool convertPictureFile(const std::string& source, const std::string& target) {
  QImage picture(qPath(source));
  // QImage picks the output format from the target's suffix.
  return !picture.isNull() && picture.save(qPath(target));
}

void injectNv12Picture(IBrixClient* vendor) {
  std::string path = choosePictureFile();
  if (path.empty()) return;
  QTemporaryDir folder;
  if (!folder.isValid()) {
    std::cerr << "无法创建输出文件: " << folder.path().toStdString() << std::endl;
    return;
  }
  if (!preparePictureForInjection(path, folder.path().toStdString())) return;
  auto nv12 = readWholeFile(injectionFilesFor(path, folder.path().toStdString()).nv12);
  // A null client is noticed only here, after the user has chosen.
  if (nv12 && vendor) vendor->sendPicture(nv12->data(), static_cast<std::int32_t>(nv12->size()));
}

void injectJpegPicture(IBdyClient* adapter) {
  std::string path = choosePictureAsJpeg();
  if (path.empty()) return;
  QTemporaryDir folder;
  std::string used = path;
  // The comparison is case-sensitive, so ".jpg" and ".JPEG" files are re-encoded too. Without a
  // usable folder the original is sent.
  if (!path.ends_with(".jpeg") && folder.isValid()) {
    std::string converted = folder.path().toStdString() + "/tmp.jpeg";
    // A picture that cannot be re-encoded is sent as it is.
    if (convertPictureFile(path, converted)) used = converted;
  }
  auto bytes = readWholeFile(used);
  if (!bytes || !adapter) return;
  // Null before the first connect, in which case nothing is sent; the shared pointer holds the
  // source during the call.
  if (auto source = adapter->dataSource()) {
    source->sendPicture(bytes->data(), static_cast<int>(bytes->size()));
  }
}

}  // namespace lumo_client
