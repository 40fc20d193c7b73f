#pragma once

#include <cstddef>

// Picture injection asks the program that hosts this library for the picture file instead of
// opening a dialog of its own: the host defines lumo_choose_picture_file (with default
// visibility, so the library finds it at load time). Without it every injection is cancelled.
extern "C" {

struct LumoPictureFilter {
  const char* name;     // shown to the user, e.g. "图片文件 (*.BMP;*.JPG;*.PNG;*.GIF)"
  const char* pattern;  // "*.BMP;*.JPG;*.JPEG;*.PNG;*.GIF"
};

struct LumoPictureFileRequest {
  const char* title;  // "" for the chooser's own title
  const LumoPictureFilter* filters;
  int filterCount;
  int selectedFilter;  // index of the filter offered first
};

// Called on the thread that called injectPicture. Returns 1 with the chosen existing file's
// UTF-8 path, NUL-terminated, in path (at most capacity bytes); 0 when the user cancelled; -1
// when the chooser failed, with its error code in *errorCode.
__attribute__((visibility("default"))) int lumo_choose_picture_file(
    const LumoPictureFileRequest* request, char* path, std::size_t capacity, int* errorCode);
}
