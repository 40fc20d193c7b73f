#pragma once

#include <array>
#include <chrono>
#include <cstdint>

// The streams the runner asks a phone's client for. What a quality level means in pixels, bit
// rate and frame rate is the client library's business; the runner only picks the level.

// Every preview (connect, and every return to preview): 288 × 512 at 128000 bit/s, 8 frames/s.
inline constexpr std::int32_t kPreviewWidth = 288;
inline constexpr std::int32_t kPreviewHeight = 512;
inline constexpr std::int32_t kPreviewBitrate = 128000;
inline constexpr std::int32_t kPreviewFps = 8;
// The last argument of every connect.
inline constexpr std::int32_t kConnectFlag = 1;

// The quality levels of the control window's quality box, in level order (0-4).
inline constexpr std::array<const char*, 5> kQualityNames = {"自动", "超清", "高清", "流畅",
                                                             "极速"};
// "流畅": what a new control window streams at.
inline constexpr std::int32_t kDefaultQualityLevel = 3;

// A screenshot streams at "超清", whose frames are 720 × 1280 (1280 × 720 in landscape); the
// stream is given this long to switch before the phone is marked.
inline constexpr std::int32_t kScreenshotQualityLevel = 1;
inline constexpr std::int32_t kScreenshotLongSide = 1280;
inline constexpr std::int32_t kScreenshotShortSide = 720;
inline constexpr std::chrono::milliseconds kScreenshotSwitchDelay{800};

inline bool IsScreenshotFrameSize(std::int32_t width, std::int32_t height) {
  return (width == kScreenshotShortSide && height == kScreenshotLongSide) ||
         (width == kScreenshotLongSide && height == kScreenshotShortSide);
}

inline bool IsQualityLevel(std::int32_t level) {
  return level >= 0 && level < static_cast<std::int32_t>(kQualityNames.size());
}
