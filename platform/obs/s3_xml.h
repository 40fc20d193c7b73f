#pragma once

// The few pieces of S3's XML that the client reads and writes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace obs {

// Text of the first element named `name` (entities decoded), or nothing when the document has
// no such complete element. Safe on any input.
std::optional<std::string> xmlElementText(std::string_view xml, std::string_view name);

// Escapes &, < and > for element text.
std::string xmlEscape(std::string_view text);

// Body of CompleteMultipartUpload: (part number, ETag) in ascending part order.
std::string completeMultipartBody(const std::vector<std::pair<int, std::string>>& parts);

}  // namespace obs
