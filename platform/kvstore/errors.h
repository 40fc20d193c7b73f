#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kvstore {

// Bytes that do not form a valid value or box file (truncated, unknown tag, wrong kind).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A box file exists but cannot be read; `path()` names it. The box is not opened.
class BoxReadError : public std::runtime_error {
 public:
  BoxReadError(std::filesystem::path path, const std::string& reason)
      : std::runtime_error(path.filename().string() + ": " + reason), _path(std::move(path)) {}
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace kvstore
