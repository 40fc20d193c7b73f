// Fuzzes the readers of the machine files the device facts come from: /proc/cpuinfo and
// /etc/os-release, and the text conversion every fact passes through.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sysinfo/cpuinfo_parser.h"
#include "sysinfo/os_release_parser.h"
#include "sysinfo/utf16.h"
#include "wide_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto block = sysinfo::ParseCpuInfo(text);
  for (const auto& [key, value] : block.fields) {
    // A field never spans lines and always has a key.
    if (key.empty() || key.find('\n') != std::string::npos || value.find('\n') != std::string::npos)
      __builtin_trap();
  }

  const auto release = sysinfo::ParseOsRelease(text);
  for (const auto& [name, value] : release) {
    if (name.empty() || name.find('=') != std::string::npos) __builtin_trap();
  }
  (void)sysinfo::OsReleaseValue(release, "PRETTY_NAME");

  // Whatever the bytes, the text written out is valid UTF-8: decoding it again changes nothing.
  const std::u16string wide = sysinfo::Utf8ToUtf16(text);
  const std::string utf8 = device_info::WideToUtf8(wide);
  if (sysinfo::Utf8ToUtf16(utf8) != wide) __builtin_trap();
  return 0;
}
