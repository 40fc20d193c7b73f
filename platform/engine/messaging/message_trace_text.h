#pragma once

#include <string>

#include "engine/engine_export.h"
#include "engine/messaging/binary_messenger.h"

namespace engine {

// One traced method call and its answer as a line with every value's kind, for test logs and
// assertions, e.g.
//   app -> platform com.example/methods StartPreview(list[]) => success map{...}
//   platform -> app com.example/methods ConnectionChanged(map{...}) => not implemented (no handler)
// Messages that are not method calls of the standard codec are shown as "(undecodable)".
VEYRA_ENGINE_EXPORT std::string DescribeMethodTrace(const MessageTraceRecord& record);

}  // namespace engine
