#pragma once

#include <string>

#include "brix_client_dll.h"
#include "ibdy_client.h"

namespace lumo_client {

// Picture injection, in two pipelines. Both ask the host for the file (picture_file_chooser.h),
// run on the caller's thread, write their intermediate files into a temporary folder of their
// own and remove it afterwards, and send nothing on any failure.

// "lumoyun": the picture turned a quarter turn anticlockwise and letterboxed into 1280 × 720,
// sent as raw NV12 with the vendor client's picture operation (when vendor is not null).
void injectNv12Picture(IBrixClient* vendor);
// Every other code: the picture as JPEG (re-encoded unless its path ends in ".jpeg"), sent
// with the streaming data source's sendPicture when adapter has a player.
void injectJpegPicture(IBdyClient* adapter);

// Helpers of the pipelines.
// The chosen picture of the "lumoyun" pipeline; empty when cancelled or not a supported
// picture ("选择的文件不是支持的图片格式！").
std::string choosePictureFile();
// Its extension (from the last "." on), lower-cased, is .bmp, .jpg, .jpeg, .png or .gif.
bool isSupportedPictureFile(const std::string& path);
// The BMP and NV12 files made from a picture, in folder, named after the picture's file name
// up to its last ".".
struct InjectionFiles {
  std::string argbBmp;
  std::string nv12;
};
InjectionFiles injectionFilesFor(const std::string& path, const std::string& folder);
// Makes both injection files; false with a diagnostic line when any step fails.
bool preparePictureForInjection(const std::string& path, const std::string& folder);
// The chosen picture of the JPEG pipeline; empty when cancelled.
std::string choosePictureAsJpeg();
// Decodes source and saves it to target in the format of target's extension.
bool convertPictureFile(const std::string& source, const std::string& target);

}  // namespace lumo_client
