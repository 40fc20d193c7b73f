/*
 * Fills the pod map from a JSON text or from single arguments, both ending in add, which alone
 * decides whether an id may enter. The first error stops the work and is described in error.
 */
#include "pod_directory.h"

#include "podsim_wire.h"

namespace podsim {

std::optional<PodDirectory> PodDirectory::fromJson(std::string_view text, std::string& error) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so fails the next test.
  Json document = Json::parse(text, nullptr, false);
  if (!document.is_object() || !document.contains("pods") || !document["pods"].is_array()) {
    error = "the pod list must be an object with an array \"pods\"";
    return std::nullopt;
  }
  PodDirectory directory;
  for (const auto& item : document["pods"]) {
    if (!item.is_object()) {
      error = "every pod must be an object";
      return std::nullopt;
    }
    auto id = stringMember(item, "id");
    auto token = stringMember(item, "token");
    if (!id || !token) {
      error = "every pod needs the texts \"id\" and \"token\"";
      return std::nullopt;
    }
    // Without a name the id stands in silently, whereas a displayMode that is present but not an
    // integer rejects the whole list.
    PodEntry entry{*id, *token, stringMember(item, "name").value_or(*id), 2};
    if (item.contains("displayMode")) {
      auto mode = int32Member(item, "displayMode");
      if (!mode) {
        error = "\"displayMode\" of pod " + *id + " must be an integer";
        return std::nullopt;
      }
      entry.displayMode = *mode;
    }
    if (!directory.add(std::move(entry), error)) return std::nullopt;
  }
  return directory;
}

bool PodDirectory::addFromArgument(std::string_view argument, std::string& error) {
  auto first = argument.find(':');
  if (first == std::string_view::npos) {
    error = "a pod is given as ID:TOKEN[:NAME]";
    return false;
  }
  // For "p1:abc:My:Phone" first is 2 and second is 6, so the token is the 6 - 2 - 1 = 3 characters
  // "abc" and the name is "My:Phone".
  auto second = argument.find(':', first + 1);
  PodEntry entry;
  entry.id = std::string(argument.substr(0, first));
  entry.token = std::string(argument.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
  entry.name =
      second == std::string_view::npos ? entry.id : std::string(argument.substr(second + 1));
  return add(std::move(entry), error);
}

bool PodDirectory::add(PodEntry entry, std::string& error) {
  if (entry.id.empty()) {
    error = "a pod id must not be empty";
    return false;
  }
  if (_pods.contains(entry.id)) {
    error = "pod " + entry.id + " is listed twice";
    return false;
  }
  // The key needs its own copy, because entry is moved into the map together with its id.
  std::string id = entry.id;
  _pods.emplace(std::move(id), std::move(entry));
  return true;
}

// The pointer leads into the map and stays good while others are added, since map nodes do not
// move.
const PodEntry* PodDirectory::find(const std::string& id) const {
  auto it = _pods.find(id);
  return it == _pods.end() ? nullptr : &it->second;
}

}  // namespace podsim
