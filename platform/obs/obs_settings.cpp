/*
 * Reads the client's settings from an ini file and lends them to the SDK's bucket context. The
 * file is opened once and judged by its open descriptor, then the ini parser feeds its entries to
 * onEntry, which gathers them in a ParseState. Unknown keys, missing keys and the endpoint are
 * judged only after the whole text has parsed. A refusal comes back as a SettingsResult with an
 * error text and no settings.
 */
#include "obs_settings.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace obs {

namespace {

constexpr const char* kSection = "obs";

struct ParseState {
  std::map<std::string, std::string> values;
  std::string unknownKey;
};

// Returning 1 tells the parser to go on, so an unknown key is remembered rather than reported as a
// malformed line, and the final message can name it. A key given twice keeps its last value.
int onEntry(void* user, const char* section, const char* name, const char* value) {
  auto* state = static_cast<ParseState*>(user);
  if (std::strcmp(section, kSection) != 0) return 1;  // other sections are not ours
  static const char* const kKeys[] = {"endpoint", "bucket", "region", "access_key_id",
                                      "secret_access_key"};
  for (const char* key : kKeys) {
    if (std::strcmp(name, key) == 0) {
      state->values[name] = value;
      return 1;
    }
  }
  if (state->unknownKey.empty()) state->unknownKey = name;
  return 1;
}

// "https://host:port", "http://host" or "host": the protocol and the host with its port.
bool splitEndpoint(std::string endpoint, ClientSettings& out) {
  out.protocol = OBS_PROTOCOL_HTTPS;
  if (endpoint.rfind("https://", 0) == 0) {
    endpoint.erase(0, 8);
  } else if (endpoint.rfind("http://", 0) == 0) {
    endpoint.erase(0, 7);
    out.protocol = OBS_PROTOCOL_HTTP;
  }
  // One closing slash is forgiven: "host/" becomes "host", while "host//" still holds a slash and
  // is refused.
  if (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  if (endpoint.empty() || endpoint.find_first_of("/?#@ \t") != std::string::npos) return false;
  out.host = endpoint;
  return true;
}

SettingsResult failure(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

void ClientSettings::fill(obs_bucket_context& context) const {
  context.host_name = host.c_str();
  context.bucket_name = bucket.c_str();
  context.protocol = protocol;
  // An empty region is passed on as "", which makeTarget takes as blank and replaces with its
  // default.
  context.region = region.c_str();
  context.access_key = accessKeyId.c_str();
  context.secret_access_key = secretAccessKey.c_str();
}

SettingsResult readClientSettings(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return failure(std::string(kSettingsFileName) + " cannot be opened (" + std::strerror(errno) +
                   ")");
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return failure(std::string(kSettingsFileName) + " is not a regular file");
  }
  // Refuses a file with any permission bit for group or others: 0640 fails, 0600 and 0400 pass.
  if ((info.st_mode & 077) != 0) {
    close(fd);
    return failure(std::string(kSettingsFileName) +
                   " may be read by other users; make it readable by its owner only (chmod 600)");
  }
  // Once fdopen succeeds the stream owns the descriptor and fclose closes both; when it fails, the
  // descriptor must still be closed here.
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    close(fd);
    return failure(std::string(kSettingsFileName) + " cannot be read");
  }
  ParseState state;
  const int line = ini_parse_file(file, onEntry, &state);
  fclose(file);
  if (line != 0) {
    return failure(std::string(kSettingsFileName) + " is malformed at line " +
                   std::to_string(line));
  }
  if (!state.unknownKey.empty()) {
    return failure(std::string(kSettingsFileName) + " has an unknown key \"" + state.unknownKey +
                   "\"");
  }
  for (const char* key : {"endpoint", "bucket", "access_key_id", "secret_access_key"}) {
    // operator[] makes an empty entry for an absent key, so a missing key and an empty value are
    // refused alike.
    if (state.values[key].empty()) {
      return failure(std::string(kSettingsFileName) + " lacks \"" + key + "\" in [obs]");
    }
  }
  ClientSettings settings;
  if (!splitEndpoint(state.values["endpoint"], settings)) {
    return failure(std::string(kSettingsFileName) +
                   ": \"endpoint\" must be a host name with an optional scheme and port");
  }
  settings.bucket = state.values["bucket"];
  settings.region = state.values["region"];
  settings.accessKeyId = state.values["access_key_id"];
  settings.secretAccessKey = state.values["secret_access_key"];
  return {std::move(settings), {}};
}

}  // namespace obs
