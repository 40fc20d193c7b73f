/*
 * Ties one transfer to its claimed checkpoint file, so that reading, saving and removing act only
 * while the claim is held.
 */
#include "checkpoint_file.h"

#include <unistd.h>

#include "checkpoint.h"

namespace obs {

namespace {
// 8 << 20 is 8388608 bytes; a longer file reads as nothing.
constexpr size_t kMaxCheckpointBytes = 8 << 20;
}

CheckpointFile::CheckpointFile(bool enabled, const char* chosenPath,
                               const std::string& defaultPath) {
  if (!enabled) return;
  // A null or empty chosen path selects the default.
  const std::string path = chosenPath != nullptr && *chosenPath != '\0' ? chosenPath : defaultPath;
  _claim = CheckpointClaim::claim(path);
}

std::optional<std::string> CheckpointFile::read() const {
  if (!active()) return std::nullopt;
  return readSmallFile(_claim.path(), kMaxCheckpointBytes);
}

void CheckpointFile::save(std::string_view text) const {
  if (active()) writeFileAtomically(_claim.path(), text);
}

void CheckpointFile::remove() const {
  if (active()) unlink(_claim.path().c_str());
}

}  // namespace obs
