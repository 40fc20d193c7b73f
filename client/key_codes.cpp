/*
 * Translates Windows key codes into the numbers each stack expects, through two independent pure
 * functions that answer 0 for whatever they don't map. The Android side knows only editing and
 * arrow keys, while the Linux side also takes digits and letters of either case.
 */
#include "key_codes.h"

#include <array>

namespace lumo_client {

namespace {

constexpr std::int32_t kBackspace = 8;
constexpr std::int32_t kEnter = 13;
constexpr std::int32_t kEscape = 27;
constexpr std::int32_t kSpace = 32;
constexpr std::int32_t kLeft = 37;
constexpr std::int32_t kUp = 38;
constexpr std::int32_t kRight = 39;
constexpr std::int32_t kDown = 40;

// KEY_A .. KEY_Z of the Linux input event codes.
constexpr std::array<std::int32_t, 26> kLinuxLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                        36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                        31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

std::int32_t androidKeyCode(std::int32_t virtualKey) {
  switch (virtualKey) {
    case kBackspace:
      return 67;  // DEL
    case kEnter:
      return 66;  // ENTER
    case kEscape:
      return 111;  // ESCAPE
    case kSpace:
      return 62;  // SPACE
    case kLeft:
      return 21;  // DPAD_LEFT
    case kUp:
      return 19;  // DPAD_UP
    case kRight:
      return 22;  // DPAD_RIGHT
    case kDown:
      return 20;  // DPAD_DOWN
    default:
      return 0;
  }
}

std::int32_t linuxKeyCode(std::int32_t virtualKey) {
  // '1' is 49, giving 2, and '9' is 57, giving 10. Zero follows nine on the keyboard row, hence
  // its own case.
  if (virtualKey >= '1' && virtualKey <= '9') return virtualKey - 47;  // KEY_1 .. KEY_9
  if (virtualKey == '0') return 11;                                    // KEY_0
  if (virtualKey >= 'A' && virtualKey <= 'Z') return kLinuxLetters[virtualKey - 'A'];
  if (virtualKey >= 'a' && virtualKey <= 'z') return kLinuxLetters[virtualKey - 'a'];
  switch (virtualKey) {
    case kBackspace:
      return 14;  // KEY_BACKSPACE
    case kEnter:
      return 28;  // KEY_ENTER
    case kSpace:
      return 57;  // KEY_SPACE
    case kLeft:
      return 105;  // KEY_LEFT
    case kUp:
      return 103;  // KEY_UP
    case kRight:
      return 106;  // KEY_RIGHT
    case kDown:
      return 108;  // KEY_DOWN
    default:
      return 0;
  }
}

}  // namespace lumo_client
