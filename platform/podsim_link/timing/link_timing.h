#pragma once

#include <chrono>

namespace podsim {

// How long a link to a pod may take to come up. The two streaming stacks build their links with
// these values, and the client bounds its wait for a phone's first preview frame by them.

// One attempt: the connection and the answer to the hello.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};
// The pause before a further attempt.
inline constexpr std::chrono::milliseconds kReconnectDelay{200};
// The further attempts the streaming player makes after a failed one (the vendor library
// makes none).
inline constexpr int kPlayerReconnectAttempts = 3;

// The longest a link with `retries` further attempts takes to come up or to fail for good.
constexpr std::chrono::milliseconds longestConnect(int retries) {
  return (retries + 1) * kConnectTimeout + retries * kReconnectDelay;
}

// The longest a phone's preview takes to connect or to fail, on either stack.
inline constexpr std::chrono::milliseconds kLongestPreviewConnect =
    longestConnect(kPlayerReconnectAttempts);

}  // namespace podsim
