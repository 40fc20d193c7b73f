#pragma once

// Checkpoint files: what an interrupted transfer has already done, so that a later transfer of
// the same file and object sends or fetches only the missing parts.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace obs {

struct UploadCheckpoint {
  std::string endpoint;
  std::string bucket;
  std::string key;
  std::string file;
  uint64_t fileSize = 0;
  int64_t fileMtimeNs = 0;
  uint64_t partSize = 0;
  std::string uploadId;
  std::map<int, std::string> etags;  // finished parts: number -> ETag

  // Whether the checkpoint describes this very upload of an unchanged file.
  bool sameUpload(const UploadCheckpoint& other) const;
};

struct DownloadCheckpoint {
  std::string endpoint;
  std::string bucket;
  std::string key;
  std::string versionId;
  std::string file;
  std::string tempFile;
  uint64_t objectSize = 0;
  std::string objectEtag;
  uint64_t partSize = 0;
  std::set<int> parts;  // finished part numbers

  bool sameDownload(const DownloadCheckpoint& other) const;
};

std::string encodeCheckpoint(const UploadCheckpoint& checkpoint);
std::string encodeCheckpoint(const DownloadCheckpoint& checkpoint);
// Nothing when the text is not a well-formed checkpoint of that kind (any input is safe).
std::optional<UploadCheckpoint> decodeUploadCheckpoint(std::string_view text);
std::optional<DownloadCheckpoint> decodeDownloadCheckpoint(std::string_view text);

// The checkpoint file used when the caller names none: under the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache), "obs-checkpoints/", named by a hash of what the transfer is.
std::string defaultCheckpointPath(std::string_view kind, std::string_view endpoint,
                                  std::string_view bucket, std::string_view key,
                                  std::string_view localFile);

// Reads a file of at most maxBytes; nothing when it is missing, unreadable or longer.
std::optional<std::string> readSmallFile(const std::string& path, size_t maxBytes);
// Replaces the file's content whole (write beside it, flush, rename); creates its folder.
bool writeFileAtomically(const std::string& path, std::string_view content);

}  // namespace obs
