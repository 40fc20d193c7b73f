#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "value.h"

namespace kvstore {

class AdapterRegistry;

using Entries = std::map<std::string, Value>;  // key -> value

// Renames a file over another; false when it failed. Replaceable so tests can make it fail.
using RenameFunction =
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;
bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The bytes of a whole box file (format in kvstore.h).
std::string encodeBoxFile(const Entries& entries, const AdapterRegistry& registry);
// Reads a whole box file; throws FormatError when any part of it is not valid.
Entries decodeBoxFile(std::string_view bytes, const AdapterRegistry& registry);

// Writes `bytes` to "<path>.tmp" with mode 0600, flushes it to disk and renames it over
// `path`. False when any step failed; `path` then still holds what it held before.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const RenameFunction& rename);

}  // namespace kvstore
