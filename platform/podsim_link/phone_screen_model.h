#pragma once

#include <mutex>
#include <string>

namespace podsim {

// What the synthetic phone screen shows; a plain value, copied for each frame.
struct PhoneScreenContent {
  std::string podId;  // chooses the screen's colour
  std::string podName;
  bool hasTouch = false;
  double touchX = 0;  // the last touch, as a fraction of the canvas (0..1)
  double touchY = 0;
  std::string typedText;  // UTF-8
  int rotation = 0;       // quarter turns reported by the phone; 1 and 3 are landscape
};

// The screen's state as input changes it: written by the caller's thread, read by the frame
// thread once per frame.
class PhoneScreenModel {
 public:
  void setPod(std::string id, std::string name);
  // A touch at (x, y) of a canvas of the given size; a canvas without area is ignored.
  void touch(int x, int y, int canvasWidth, int canvasHeight);
  void setTypedText(std::string text);
  void setRotation(int rotation);
  PhoneScreenContent snapshot() const;

 private:
  mutable std::mutex _mutex;
  PhoneScreenContent _content;
};

// The frame size for a requested size under a rotation: the landscape rotations turn it.
void orientFrameSize(int rotation, int& width, int& height);

}  // namespace podsim
