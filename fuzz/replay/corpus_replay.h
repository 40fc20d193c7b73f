#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fuzz {

using FuzzInput = std::function<void(const std::uint8_t* data, std::size_t size)>;

// Feeds every regular file found under the given paths (files or folders, searched
// recursively, in sorted order) to the target. Returns the number of inputs fed, or -1 when
// a path does not exist or cannot be read. An empty corpus returns 0.
int replayCorpus(const std::vector<std::string>& paths, const FuzzInput& target, std::ostream& log);

}  // namespace fuzz
