#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "phone_screen_model.h"

namespace podsim {

// Colours as 0xAARRGGBB; frames store them as blue, green, red, alpha bytes.
inline constexpr std::uint32_t kTouchDotColour = 0xFFFF00FF;  // appears nowhere else
inline constexpr std::uint32_t kStatusBarColour = 0xFF1B1B1F;

// The colour of a pod's screen, derived from its id.
std::uint32_t podColour(const std::string& podId);

// Draws a recognisable phone screen into a BGRA frame (rows top-down, stride width × 4): a
// status bar with the time to the second, the pod's name, app tiles, a text box with the last typed
// text and the last touch as a dot, on the pod's colour. Works for any size of at least 1 × 1.
void drawPhoneScreen(const PhoneScreenContent& content, const std::tm& localTime,
                     std::uint8_t* bgra, int width, int height);

// One frame of the model's screen, taken at once so that its size and its pixels agree: what
// it shows, at which local time, and its size (the requested size turned by the rotation).
struct PhoneFrame {
  PhoneScreenContent content;
  std::tm localTime{};
  int width = 0;
  int height = 0;
};

// The model's screen now, for a requested size of width × height.
PhoneFrame takePhoneFrame(const PhoneScreenModel& model, int width, int height);

// Draws the frame into bgra, which holds frame.width × frame.height × 4 bytes.
void drawPhoneFrame(const PhoneFrame& frame, std::uint8_t* bgra);

// Draws the model's screen at the current local time into frame, at width × height turned by
// the phone's rotation; width and height receive the frame's size.
void renderPhoneFrame(const PhoneScreenModel& model, std::vector<std::uint8_t>& frame, int& width,
                      int& height);

}  // namespace podsim
