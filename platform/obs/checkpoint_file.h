#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk_state.h"

namespace obs {

// The checkpoint file of one transfer, held for the transfer's whole run. Inactive when
// checkpoints are off, the checkpoint lock is not initialised or another transfer holds the
// file; an inactive file reads as empty and ignores writes. Writes are best effort: a transfer
// whose checkpoint cannot be written still runs, it only cannot resume.
class CheckpointFile {
 public:
  CheckpointFile(bool enabled, const char* chosenPath, const std::string& defaultPath);

  bool active() const { return _claim.held(); }
  std::optional<std::string> read() const;
  void save(std::string_view text) const;
  void remove() const;

 private:
  CheckpointClaim _claim;
};

}  // namespace obs
