#pragma once

// Sizes, counts and times that every transfer keeps to.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace obs {

inline constexpr uint64_t kDefaultPartSize = 5ull << 20;
inline constexpr uint64_t kMinUploadPartSize = 5ull << 20;  // the protocol's smallest but last
inline constexpr uint64_t kMaxUploadPartSize = 5ull << 30;
inline constexpr uint64_t kMaxParts = 10000;
inline constexpr int kMaxTasks = 64;
inline constexpr size_t kHashBufferBytes = 256 << 10;
// The longest a request waits for its whole answer once it has gone whole (RequestPace), a
// download's body aside: a store assembling a large upload's parts may take minutes over the
// completion, keeping the connection open with blanks all the while, but none takes hours.
inline constexpr std::chrono::minutes kLongestAnswerWait{5};
// The most an answer other than a download's body may have, blanks included: the store's
// documents (an error, an upload's id, a completion's result) take a few KiB.
inline constexpr size_t kLargestAnswerBytes = 1 << 20;

// The part size of an upload: the requested one (5 MiB when 0) kept within the protocol's
// bounds, and grown when the file would need more than 10,000 parts.
inline uint64_t uploadPartSize(uint64_t requested, uint64_t fileSize) {
  uint64_t size = requested == 0 ? kDefaultPartSize : requested;
  size = std::clamp(size, kMinUploadPartSize, kMaxUploadPartSize);
  const uint64_t needed = (fileSize + kMaxParts - 1) / kMaxParts;
  return std::max(size, needed);
}

// The part size of a download: the requested one (5 MiB when 0), grown likewise.
inline uint64_t downloadPartSize(uint64_t requested, uint64_t objectSize) {
  const uint64_t size = requested == 0 ? kDefaultPartSize : requested;
  const uint64_t needed = (objectSize + kMaxParts - 1) / kMaxParts;
  return std::max(size, needed);
}

inline int transferTasks(int requested) { return std::clamp(requested, 1, kMaxTasks); }

}  // namespace obs
