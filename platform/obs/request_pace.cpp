#include "request_pace.h"

#include "transfer_limits.h"

namespace obs {

std::chrono::milliseconds& longestAnswerWait() {
  static std::chrono::milliseconds wait = kLongestAnswerWait;
  return wait;
}

RequestPace::RequestPace(const MinimumRate& rate, std::chrono::milliseconds stall,
                         std::chrono::milliseconds longestWait, Clock::time_point start)
    : _rate(rate),
      _stall(stall),
      _longestWait(longestWait),
      _floor(rate, start),
      _lastByte(start) {}

RequestPace::Verdict RequestPace::turn(uint64_t moved, uint64_t seen, Stage stage,
                                       Clock::time_point now) {
  if (seen > _seen) {
    _seen = seen;
    _lastByte = now;
  }
  if (_stall.count() > 0 && now - _lastByte >= _stall) return Verdict::stalled;
  if (stage == Stage::waiting || stage == Stage::answering) {
    // Counted from the first turn that saw the request whole, or its answer begun when that came
    // first: a connection tried again does not begin it anew, nor does the answer's beginning.
    if (!_waitingSince) _waitingSince = now;
    if (_longestWait.count() > 0 && now - *_waitingSince >= _longestWait) {
      return Verdict::unanswered;
    }
  }
  if (stage == Stage::waiting) {
    _waiting = true;
    return Verdict::goesOn;
  }
  if (_waiting) {  // the answer has begun: the rate counts from here
    _waiting = false;
    _floor = RateFloor(_rate, now);
    _floorFrom = moved;
  }
  const uint64_t counted = moved > _floorFrom ? moved - _floorFrom : 0;
  return _floor.keepsUp(counted, now) ? Verdict::goesOn : Verdict::tooSlow;
}

std::string RequestPace::failureText(Verdict verdict) const {
  if (verdict == Verdict::tooSlow) return _floor.failureText();
  if (verdict == Verdict::unanswered) {
    return "Operation timed out after " + spanText(_longestWait) + " waiting for the answer";
  }
  return "Operation too slow. Less than 1 bytes/sec transferred the last " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_stall).count()) +
         " seconds";
}

}  // namespace obs
