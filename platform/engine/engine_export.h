#pragma once

// Marks the engine library's public classes and functions. The build hides every symbol by
// default; the runner and the UI application both link the one engine library, so everything
// they share (classes, exception types, free functions) must be exported from it.
#define VEYRA_ENGINE_EXPORT __attribute__((visibility("default")))
