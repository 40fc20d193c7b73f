/*
 * Turns JSON of uncertain type into text and looks up members leniently, so text(member(entry,
 * key)) gives an empty string for a missing key.
 */
#include "commons/network/model/loose_json.h"

namespace loose_json {

QString text(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  // The number 5 becomes "5" and true becomes "true".
  return QString::fromStdString(value.dump());
}

Json member(const Json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  const auto found = entry.find(key);
  return found != entry.end() ? *found : Json();
}

}  // namespace loose_json
