#pragma once

#include <cstdint>

namespace lumo_client {

// Android key codes for the vendor stack, Linux input key codes for the streaming stack.
struct StackKey {
  std::int32_t androidCode;
  std::int32_t linuxCode;
};

inline constexpr StackKey kVolumeUpKey{24, 115};
inline constexpr StackKey kVolumeDownKey{25, 114};
inline constexpr StackKey kBackKey{4, 158};
inline constexpr StackKey kHomeKey{3, 172};
inline constexpr StackKey kAppSwitchKey{187, 139};
// Wheel turns in the control window: away from the user, toward the user.
inline constexpr StackKey kWheelAwayKey{92, 104};
inline constexpr StackKey kWheelTowardKey{93, 109};

// A Windows virtual-key code as an Android key code; 0 for keys without one.
std::int32_t androidKeyCode(std::int32_t virtualKey);
// A Windows virtual-key code or character as a Linux input key code; 0 for keys without one.
std::int32_t linuxKeyCode(std::int32_t virtualKey);

}  // namespace lumo_client
