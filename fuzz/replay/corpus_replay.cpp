/*
 * Collects the corpus files first and then feeds them one by one to the target. A bad path is
 * therefore reported before any input runs, while an unreadable file stops the replay after the
 * inputs sorted before it.
 */
#include "corpus_replay.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& file, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file sets eof but not bad, so an empty file counts as read.
  return !in.bad();
}

}  // namespace

int replayCorpus(const std::vector<std::string>& paths, const FuzzInput& target,
                 std::ostream& log) {
  std::vector<fs::path> files;
  for (const auto& path : paths) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
      files.emplace_back(path);
    } else if (fs::is_directory(path, error)) {
      for (const auto& entry : fs::recursive_directory_iterator(path, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      // When the folder cannot be opened the loop runs zero times, so without this check it would
      // pass as empty.
      if (error) {
        log << "cannot list " << path << ": " << error.message() << "\n";
        return -1;
      }
    } else {
      log << "no such corpus: " << path << "\n";
      return -1;
    }
  }
  // Directory order is unspecified; sorting makes runs repeatable. Duplicates stay, so a file
  // named twice is fed and counted twice.
  std::sort(files.begin(), files.end());

  std::vector<std::uint8_t> bytes;
  for (const auto& file : files) {
    if (!readFile(file, bytes)) {
      log << "cannot read " << file << "\n";
      return -1;
    }
    log << "replaying " << file.filename().string() << " (" << bytes.size() << " bytes)\n";
    // A copy sized exactly to the input, so the sanitisers catch reads past its end.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    target(exact.data(), exact.size());
  }
  return static_cast<int>(files.size());
}

}  // namespace fuzz
