// Checkpoint files: whatever is on disk, decoding is safe, and a record that decodes encodes
// back to one that decodes the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checkpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto upload = obs::decodeUploadCheckpoint(text)) {
    auto again = obs::decodeUploadCheckpoint(obs::encodeCheckpoint(*upload));
    if (!again || !again->sameUpload(*upload) || again->etags != upload->etags) __builtin_trap();
  }
  if (auto download = obs::decodeDownloadCheckpoint(text)) {
    auto again = obs::decodeDownloadCheckpoint(obs::encodeCheckpoint(*download));
    if (!again || !again->sameDownload(*download) || again->parts != download->parts) {
      __builtin_trap();
    }
  }
  return 0;
}
