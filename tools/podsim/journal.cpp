/*
 * Builds one JSON object per event and hands it to the log file as a single encoded line, with
 * secrets and pictures reduced to digests first.
 */
#include "journal.h"

namespace podsim {

void Journal::record(const std::string& podId, const std::string& client, const Json& op,
                     const Json& args, const Json* picture, const std::string& refusal) {
  Json entry;
  entry["time"] = utcTimestamp();
  entry["pod"] = podId;
  entry["client"] = client;
  entry["op"] = op;
  // A copy, so the caller's arguments keep their token; arguments that are not an object are
  // recorded as {}.
  Json recorded = args.is_object() ? args : Json::object();
  if (auto token = stringMember(recorded, "token"))
    recorded["token"] = "sha256:" + sha256Hex(*token);
  // No picture leaves the member out, while one that is not a string or not valid base64 is
  // recorded as null, so the journal tells the two apart.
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
  _file.append(encodeLine(entry));
}

void Journal::recordClosed(const std::string& podId, const std::string& client) {
  Json entry;
  entry["time"] = utcTimestamp();
  entry["pod"] = podId;
  entry["client"] = client;
  entry["op"] = nullptr;
  entry["args"] = Json::object();
  entry["closed"] = true;
  _file.append(encodeLine(entry));
}

}  // namespace podsim
