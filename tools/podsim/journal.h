#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "podsim_wire.h"

namespace podsim {

// The simulator's record of every call a client forwarded: one JSON object per line,
// {"time":..,"pod":..,"client":..,"op":..,"args":{..}}, flushed line by line.
class Journal {
 public:
  ~Journal();
  bool open(const std::filesystem::path& file);

  // Records one call. Tokens in the arguments are kept only as their SHA-256; a picture is
  // recorded by its length and MD5. refusal, when not empty, marks a refused hello.
  void record(const std::string& podId, const std::string& client, const Json& op, const Json& args,
              const Json* picture, const std::string& refusal = {});

 private:
  std::mutex _mutex;
  std::FILE* _file = nullptr;
};

// UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utcTimestamp();

}  // namespace podsim
