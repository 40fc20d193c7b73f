/*
 * Turns the progress of an upload or a download into JSON text and back, and reads and replaces
 * the small files that hold such text. Both decoders pass the text through parseObject for the
 * fields the two kinds share, then check the fields of their own kind and give nothing at the
 * first that does not fit. A decoded checkpoint is only well formed; sameUpload and sameDownload
 * tell whether it belongs to the transfer at hand. The file functions know nothing of the JSON and
 * report failed file calls through their return value.
 */
#include "checkpoint.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "hashing.h"
#include "transfer_limits.h"

namespace obs {

namespace {

using Json = nlohmann::ordered_json;

// parseObject accepts this number alone, so raising it turns away the checkpoints written before.
constexpr int kVersion = 1;

// The contains test has to come first: reading a missing name from a const JSON object is
// undefined.
bool isText(const Json& json, const char* name) {
  return json.contains(name) && json[name].is_string();
}

bool isCount(const Json& json, const char* name) {
  return json.contains(name) && json[name].is_number_unsigned();
}

std::optional<Json> parseObject(std::string_view text, std::string_view kind) {
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  if (!isText(json, "kind") || json["kind"].get<std::string>() != kind) return std::nullopt;
  if (!json.contains("version") || !json["version"].is_number_integer() ||
      json["version"].get<int64_t>() != kVersion) {
    return std::nullopt;
  }
  for (const char* name : {"endpoint", "bucket", "key", "file"}) {
    if (!isText(json, name)) return std::nullopt;
  }
  if (!isCount(json, "partSize") || json["partSize"].get<uint64_t>() == 0) return std::nullopt;
  // The cap bounds the work the decoders do on the list, whatever the file holds.
  if (!json.contains("parts") || !json["parts"].is_array() || json["parts"].size() > kMaxParts) {
    return std::nullopt;
  }
  return json;
}

// An unsigned number too large for int64_t turns negative in the conversion, as
// 18446744073709551615 becomes -1, and fails the lower bound. That bound must be tested before the
// cast to uint64_t, which would make a negative number huge.
bool validPartNumber(const Json& json) {
  if (!json.is_number_integer()) return false;
  const int64_t number = json.get<int64_t>();
  return number >= 1 && static_cast<uint64_t>(number) <= kMaxParts;
}

// Relative values of either variable are passed over, since they would make the folder depend on
// the working directory. Without a usable HOME the user database is asked, and /tmp is the last
// resort, giving "/tmp/.cache".
std::string cacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : "/tmp";
  }
  return std::string(home) + "/.cache";
}

}  // namespace

// Leaves out uploadId and etags, which are progress and not identity. The part size counts because
// it decides which bytes a part number stands for: part 2 starts at byte 5 with parts of 5 bytes,
// at byte 8 with parts of 8.
bool UploadCheckpoint::sameUpload(const UploadCheckpoint& other) const {
  return endpoint == other.endpoint && bucket == other.bucket && key == other.key &&
         file == other.file && fileSize == other.fileSize && fileMtimeNs == other.fileMtimeNs &&
         partSize == other.partSize;
}

// Only the finished parts are left out. A different ETag or size means the key now holds other
// content, to which the recorded parts do not belong.
bool DownloadCheckpoint::sameDownload(const DownloadCheckpoint& other) const {
  return endpoint == other.endpoint && bucket == other.bucket && key == other.key &&
         versionId == other.versionId && file == other.file && tempFile == other.tempFile &&
         objectSize == other.objectSize && objectEtag == other.objectEtag &&
         partSize == other.partSize;
}

std::string encodeCheckpoint(const UploadCheckpoint& checkpoint) {
  Json parts = Json::array();
  for (const auto& [number, etag] : checkpoint.etags) {
    parts.push_back(Json{{"number", number}, {"etag", etag}});
  }
  const Json json = {{"kind", "upload"},
                     {"version", kVersion},
                     {"endpoint", checkpoint.endpoint},
                     {"bucket", checkpoint.bucket},
                     {"key", checkpoint.key},
                     {"file", checkpoint.file},
                     {"fileSize", checkpoint.fileSize},
                     {"fileMtimeNs", checkpoint.fileMtimeNs},
                     {"partSize", checkpoint.partSize},
                     {"uploadId", checkpoint.uploadId},
                     {"parts", parts}};
  // Bytes that are not UTF-8, which a file name may contain, become replacement characters; by
  // default dump would throw on them.
  return json.dump(1, ' ', false, Json::error_handler_t::replace);
}

// Parts are bare numbers here, in ascending order from the set: 1, 2 and 5 are stored as [1, 2,
// 5].
std::string encodeCheckpoint(const DownloadCheckpoint& checkpoint) {
  const Json json = {{"kind", "download"},
                     {"version", kVersion},
                     {"endpoint", checkpoint.endpoint},
                     {"bucket", checkpoint.bucket},
                     {"key", checkpoint.key},
                     {"versionId", checkpoint.versionId},
                     {"file", checkpoint.file},
                     {"tempFile", checkpoint.tempFile},
                     {"objectSize", checkpoint.objectSize},
                     {"objectEtag", checkpoint.objectEtag},
                     {"partSize", checkpoint.partSize},
                     {"parts", Json(checkpoint.parts)}};
  return json.dump(1, ' ', false, Json::error_handler_t::replace);
}

std::optional<UploadCheckpoint> decodeUploadCheckpoint(std::string_view text) {
  const std::optional<Json> json = parseObject(text, "upload");
  // The time is checked as a signed integer, because a file time before 1970 is negative. All
  // types are checked before the assignments below, whose conversions throw on a wrong one.
  if (!json || !isCount(*json, "fileSize") || !isText(*json, "uploadId") ||
      !json->contains("fileMtimeNs") || !(*json)["fileMtimeNs"].is_number_integer()) {
    return std::nullopt;
  }
  UploadCheckpoint out;
  out.endpoint = (*json)["endpoint"];
  out.bucket = (*json)["bucket"];
  out.key = (*json)["key"];
  out.file = (*json)["file"];
  out.fileSize = (*json)["fileSize"];
  out.fileMtimeNs = (*json)["fileMtimeNs"];
  out.partSize = (*json)["partSize"];
  out.uploadId = (*json)["uploadId"];
  if (out.uploadId.empty()) return std::nullopt;
  for (const Json& part : (*json)["parts"]) {
    if (!part.is_object() || !part.contains("number") || !validPartNumber(part["number"]) ||
        !isText(part, "etag") || part["etag"].get<std::string>().empty()) {
      return std::nullopt;
    }
    if (!out.etags.emplace(part["number"].get<int>(), part["etag"].get<std::string>()).second) {
      return std::nullopt;  // a part twice
    }
  }
  return out;
}

std::optional<DownloadCheckpoint> decodeDownloadCheckpoint(std::string_view text) {
  const std::optional<Json> json = parseObject(text, "download");
  if (!json || !isText(*json, "versionId") || !isText(*json, "tempFile") ||
      !isCount(*json, "objectSize") || !isText(*json, "objectEtag")) {
    return std::nullopt;
  }
  DownloadCheckpoint out;
  out.endpoint = (*json)["endpoint"];
  out.bucket = (*json)["bucket"];
  out.key = (*json)["key"];
  out.versionId = (*json)["versionId"];
  out.file = (*json)["file"];
  out.tempFile = (*json)["tempFile"];
  out.objectSize = (*json)["objectSize"];
  out.objectEtag = (*json)["objectEtag"];
  out.partSize = (*json)["partSize"];
  for (const Json& part : (*json)["parts"]) {
    // insert reports false for a number already present, so [1, 2, 2] is refused whole.
    if (!validPartNumber(part) || !out.parts.insert(part.get<int>()).second) return std::nullopt;
  }
  return out;
}

std::string defaultCheckpointPath(std::string_view kind, std::string_view endpoint,
                                  std::string_view bucket, std::string_view key,
                                  std::string_view localFile) {
  std::error_code error;
  std::string absolute(localFile);
  // Relative spellings of one file lead to one checkpoint: in /data, "a/../b" becomes "/data/b".
  // Symbolic links are not resolved, and if this fails the name is used as given.
  const std::filesystem::path resolved = std::filesystem::absolute(std::string(localFile), error);
  if (!error) absolute = resolved.lexically_normal().string();
  std::string identity;
  for (std::string_view part : {kind, endpoint, bucket, key, std::string_view(absolute)}) {
    // The length prefix keeps neighbouring fields apart: "ab", "c" gives "2:ab", "1:c", while "a",
    // "bc" gives "1:a", "2:bc".
    identity += std::to_string(part.size()) + ":" + std::string(part) + "\n";
  }
  return cacheFolder() + "/obs-checkpoints/" + toHex(sha256(identity)) + "." + std::string(kind);
}

std::optional<std::string> readSmallFile(const std::string& path, size_t maxBytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The error test precedes the cast, which would turn -1 into a huge size. A file of exactly
    // maxBytes passes, as its last read adds 0.
    if (n < 0 || out.size() + static_cast<size_t>(n) > maxBytes) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

bool writeFileAtomically(const std::string& path, std::string_view content) {
  std::error_code error;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return false;
  }
  // The temporary file sits in the target's folder, so the rename stays within one file system.
  // Its name is fixed, so writers of the same path must take turns.
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The content must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  const bool written = done == content.size() && fsync(fd) == 0;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace obs
