#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace podsim {

struct PodEntry {
  std::string id;
  std::string token;
  std::string name;
  std::int32_t displayMode = 2;
};

// The pods the simulator serves, by id.
class PodDirectory {
 public:
  // {"pods":[{"id":..,"token":..,"name":..,"displayMode":..}, ...]}; name defaults to the id,
  // displayMode to 2. Gives nothing, with the reason in error, for anything malformed.
  static std::optional<PodDirectory> fromJson(std::string_view text, std::string& error);

  // "ID:TOKEN:NAME" (the name may hold further colons; without it the id is the name).
  bool addFromArgument(std::string_view argument, std::string& error);
  bool add(PodEntry entry, std::string& error);

  const PodEntry* find(const std::string& id) const;
  std::size_t size() const { return _pods.size(); }

 private:
  std::map<std::string, PodEntry> _pods;
};

}  // namespace podsim
