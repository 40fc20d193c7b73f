#include "picture_file_chooser.h"

#include <cstring>
#include <iostream>

#include "picture_host.h"

// Weak: a host program that does not define the chooser leaves it null.
extern "C" __attribute__((weak)) int lumo_choose_picture_file(const LumoPictureFileRequest* request,
                                                              char* path, std::size_t capacity,
                                                              int* errorCode);

namespace lumo_client {

namespace {
constexpr std::size_t kPathCapacity = 4096;
}  // namespace

std::string askHostForPictureFile(const LumoPictureFileRequest& request) {
  if (!lumo_choose_picture_file) return {};
  std::string path(kPathCapacity, '\0');
  int errorCode = 0;
  int result = lumo_choose_picture_file(&request, path.data(), path.size(), &errorCode);
  if (result < 0) {
    std::cerr << "文件选择失败，错误码：" << errorCode << std::endl;
    return {};
  }
  std::size_t length = strnlen(path.data(), path.size());
  // A path that filled the whole buffer lost its end; nothing was chosen.
  if (result != 1 || length == path.size()) return {};
  path.resize(length);
  return path;
}

}  // namespace lumo_client
