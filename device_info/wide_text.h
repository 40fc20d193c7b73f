#pragma once

#include <string>
#include <string_view>

namespace device_info {

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD, so the result is always valid UTF-8;
// an empty text stays empty.
std::string WideToUtf8(std::u16string_view wide);

}  // namespace device_info
