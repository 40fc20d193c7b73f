#pragma once

// The pictures the demo service serves for its records (goods, features, games, phone icons):
// small PNGs drawn when the service starts, so the demo names no outside address.

#include <string>
#include <vector>

namespace demo_service {

struct Picture {
  std::string name;   // the file name under the pictures path ("phone.png")
  std::string bytes;  // the PNG file
};

// Where the pictures are served: "/pictures/" followed by a picture's name.
inline constexpr const char* kPicturePath = "/pictures/";

const std::vector<Picture>& demoPictures();

}  // namespace demo_service
