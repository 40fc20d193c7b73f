#pragma once

#include <filesystem>
#include <string>

#include "log_file.h"
#include "podsim_wire.h"

namespace podsim {

// The simulator's record of every call a client forwarded: one JSON object per line,
// {"time":..,"pod":..,"client":..,"op":..,"args":{..}}, flushed line by line.
class Journal {
 public:
  bool open(const std::filesystem::path& file) { return _file.open(file); }

  // Records one call. Tokens in the arguments are kept only as their SHA-256; a picture is
  // recorded by its length and MD5. refusal, when not empty, marks a refused hello.
  void record(const std::string& podId, const std::string& client, const Json& op, const Json& args,
              const Json* picture, const std::string& refusal = {});
  // Records that a client's connection to the pod ended ({"op":null,"closed":true}): a stream
  // stops when its connection closes.
  void recordClosed(const std::string& podId, const std::string& client);

 private:
  LogFile _file;
};

}  // namespace podsim
