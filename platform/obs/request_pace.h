#pragma once

// The rules a request of a transfer keeps to as it goes. The stall time-out: a request that moves
// no byte at all, either way, for that long has stalled. The minimum rate: while the request goes
// out and while the store's answer comes in, it must move as much as the rate asks. In between,
// once the whole request has gone and before its answer has begun, the store is working on it (a
// multipart upload's completion may take it minutes, with nothing but blanks sent to keep the
// connection open): the rate does not apply then, and the rate's windows start afresh when the
// answer begins. That wait has a limit of its own, however many bytes keep it company, and it
// runs on until the whole answer has come: a store's document (an error, an upload's id, a
// completion's result) is a few KiB, and one that keeps it coming at the rate would otherwise
// hold the request for ever. Only a download's body, which may rightly take hours, is held to
// the rate alone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "minimum_rate.h"

namespace obs {

// The longest every request of a transfer waits for its answer (kLongestAnswerWait). Tests
// shorten it, only while no transfer runs; 0 or less never ends a wait.
std::chrono::milliseconds& longestAnswerWait();

class RequestPace {
 public:
  using Clock = MinimumRate::Clock;
  enum class Verdict { goesOn, tooSlow, stalled, unanswered };
  // Where the request is: its answer has not begun while it is sent and while the store works
  // on it; once begun, the answer is a document, read whole within the wait, or a download's
  // body.
  enum class Stage { sending, waiting, answering, downloading };

  // `stall`: 0 or less never ends anything; so does a `longestWait` of 0 or less.
  RequestPace(const MinimumRate& rate, std::chrono::milliseconds stall,
              std::chrono::milliseconds longestWait, Clock::time_point start);

  // One turn of the request. `moved`: the body bytes moved so far, both ways together, which the
  // rate counts; `seen`: every byte so far that shows the store at work, both ways; `stage`:
  // where the request is (waiting: all of it has gone, its answer has not begun).
  Verdict turn(uint64_t moved, uint64_t seen, Stage stage, Clock::time_point now);
  // What a request ended for the verdict failed with, in libcurl's words for its own limits.
  std::string failureText(Verdict verdict) const;

 private:
  MinimumRate _rate;
  std::chrono::milliseconds _stall;
  std::chrono::milliseconds _longestWait;
  RateFloor _floor;
  uint64_t _floorFrom = 0;  // the bytes moved when the floor's windows began
  bool _waiting = false;
  std::optional<Clock::time_point> _waitingSince;  // the turn the wait was first seen
  uint64_t _seen = 0;
  Clock::time_point _lastByte;
};

}  // namespace obs
