#pragma once

#include <string_view>

namespace lumo_client {

// Supplier codes are compared byte for byte, case-sensitively.
inline constexpr std::string_view kLumoyun = "lumoyun";
inline constexpr std::string_view kHuaweiyun = "huaweiyun";
inline constexpr std::string_view kBaiduyun = "baiduyun";

// "lumoyun" and "huaweiyun" are served by brix_client_dll; every other code, the empty one
// included, by the streaming player.
inline bool usesVendorStack(std::string_view supplierCode) {
  return supplierCode == kLumoyun || supplierCode == kHuaweiyun;
}

}  // namespace lumo_client
