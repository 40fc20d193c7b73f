#include "journal.h"

#include <chrono>
#include <ctime>

namespace podsim {

Journal::~Journal() {
  if (_file) std::fclose(_file);
}

bool Journal::open(const std::filesystem::path& file) {
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  _file = std::fopen(file.c_str(), "ae");
  return _file != nullptr;
}

void Journal::record(const std::string& podId, const std::string& client, const Json& op,
                     const Json& args, const Json* picture, const std::string& refusal) {
  Json entry;
  entry["time"] = utcTimestamp();
  entry["pod"] = podId;
  entry["client"] = client;
  entry["op"] = op;
  Json recorded = args.is_object() ? args : Json::object();
  if (auto token = stringMember(recorded, "token"))
    recorded["token"] = "sha256:" + sha256Hex(*token);
  if (picture) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (picture->is_string()) bytes = base64Decode(picture->get_ref<const std::string&>());
    if (bytes) {
      recorded["picture"] = {{"length", bytes->size()}, {"md5", md5Hex(*bytes)}};
    } else {
      recorded["picture"] = nullptr;
    }
  }
  entry["args"] = std::move(recorded);
  if (!refusal.empty()) entry["refused"] = refusal;
  std::string line = encodeLine(entry);
  std::lock_guard lock(_mutex);
  if (!_file) return;
  std::fwrite(line.data(), 1, line.size(), _file);
  std::fflush(_file);
}

std::string utcTimestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis.count()));
  return text;
}

}  // namespace podsim
