#pragma once

#include <iosfwd>
#include <string>

#include "engine/codec/encodable_value.h"
#include "engine/engine_export.h"

namespace engine {

// A one-line description of a value that names every kind, for traces and test failures:
//   map{string "started": bool false, string "textureId": int32 0}
// Texts are quoted with escapes; bytes are shown as hex.
VEYRA_ENGINE_EXPORT std::string DescribeValue(const EncodableValue& value);

// Lets test frameworks print values with their kinds.
VEYRA_ENGINE_EXPORT void PrintTo(const EncodableValue& value, std::ostream* out);

}  // namespace engine
