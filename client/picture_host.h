#pragma once

#include <string>

#include "picture_file_chooser.h"

namespace lumo_client {

// Asks the host program for a picture file; the chosen path, or empty when the user cancelled,
// the chooser failed ("文件选择失败，错误码：" and its code on standard error) or the host
// has no chooser.
std::string askHostForPictureFile(const LumoPictureFileRequest& request);

}  // namespace lumo_client
