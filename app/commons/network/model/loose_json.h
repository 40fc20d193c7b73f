#pragma once

#include <QString>

#include "commons/network/model/json_reader.h"

// Reading the loosely typed maps that some lists of the service send as they are.
namespace loose_json {

// A value as text: a string itself, null as "", anything else in its JSON form.
QString text(const Json& value);
// The member under `key` of an object; null for a missing key or a value that is no object.
Json member(const Json& entry, const char* key);

}  // namespace loose_json
