#pragma once

// The two rules a request of a transfer keeps to as it goes. The stall time-out: a request that
// moves no byte at all, either way, for that long has stalled. The minimum rate: while the
// request's body goes out and while the store's answer comes in, it must move as much as the
// rate asks. In between, once the body has gone and before the answer has begun, the store is
// working on the request (a multipart upload's completion may take it minutes, with nothing but
// blanks sent to keep the connection open) and only the stall time-out applies; the rate's
// windows start afresh when the answer begins.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "minimum_rate.h"

namespace obs {

class RequestPace {
 public:
  using Clock = MinimumRate::Clock;
  enum class Verdict { goesOn, tooSlow, stalled };

  // `stall`: 0 or less never ends anything.
  RequestPace(const MinimumRate& rate, std::chrono::milliseconds stall, Clock::time_point start);

  // One turn of the request. `moved`: the body bytes moved so far, both ways together, which the
  // rate counts; `seen`: every byte so far, both ways, headers included; `waiting`: whether the
  // store is working on the request (its body has gone, its answer has not begun).
  Verdict turn(uint64_t moved, uint64_t seen, bool waiting, Clock::time_point now);
  // What a request ended for the verdict failed with, in libcurl's words for its own limits.
  std::string failureText(Verdict verdict) const;

 private:
  MinimumRate _rate;
  std::chrono::milliseconds _stall;
  RateFloor _floor;
  uint64_t _floorFrom = 0;  // the bytes moved when the floor's windows began
  bool _waiting = false;
  uint64_t _seen = 0;
  Clock::time_point _lastByte;
};

}  // namespace obs
