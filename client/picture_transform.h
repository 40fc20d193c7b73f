#pragma once

#include <string>

#include <QImage>

namespace lumo_client {

// The picture a quarter turn anticlockwise, composed on opaque black (32-bit ARGB); a null
// image when it cannot be made.
QImage rotatePictureLeft(const QImage& picture);

// The letterbox of a picture in 1280 × 720: wider than 16:9 fills the width, anything else
// the height; the size is truncated, the place centred in whole pixels.
struct LetterboxRect {
  int x;
  int y;
  int width;
  int height;
};
LetterboxRect letterboxIn1280x720(int width, int height);

// A 1280 × 720 opaque black picture with the given one scaled smoothly into its letterbox;
// null when the scaling fails ("缩放失败"). Writes the letterbox size to standard output.
QImage fitPictureInto1280x720(const QImage& picture);

// Loads source, turns it, letterboxes it and saves it as BMP to target, with the diagnostic
// lines of each step. True when the save succeeded.
bool rotateAndFitPicture(const std::string& source, const std::string& target);

}  // namespace lumo_client
