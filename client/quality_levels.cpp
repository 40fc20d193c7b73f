/*
 * Translates a quality level into fixed stream settings, with one table for each stack. The level
 * itself is the row index, so the order of the rows must not change.
 */
#include "quality_levels.h"

#include <array>

namespace lumo_client {

namespace {

constexpr std::array<VendorQuality, 5> kVendorLevels = {{
    {288, 512, 512000, 15},    // 自动
    {720, 1280, 2048000, 25},  // 超清
    {576, 1024, 2048000, 15},  // 高清
    {432, 768, 720000, 15},    // 流畅
    {288, 512, 512000, 15},    // 极速
}};

constexpr std::array<StreamingQuality, 5> kStreamingLevels = {{
    {432, 768, 3},   // 自动
    {720, 1280, 1},  // 超清
    {576, 1024, 2},  // 高清
    {432, 768, 3},   // 流畅
    {216, 384, 4},   // 极速
}};

// The bound must match the size of both tables. It has to run before the cast to std::size_t,
// which would turn -1 into a huge index.
bool validLevel(std::int32_t level) { return level >= 0 && level < 5; }

}  // namespace

std::optional<VendorQuality> vendorQuality(std::int32_t level) {
  if (!validLevel(level)) return std::nullopt;
  return kVendorLevels[static_cast<std::size_t>(level)];
}

std::optional<StreamingQuality> streamingQuality(std::int32_t level) {
  if (!validLevel(level)) return std::nullopt;
  return kStreamingLevels[static_cast<std::size_t>(level)];
}

}  // namespace lumo_client
