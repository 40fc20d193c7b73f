#include "request_pace.h"

namespace obs {

RequestPace::RequestPace(const MinimumRate& rate, std::chrono::milliseconds stall,
                         Clock::time_point start)
    : _rate(rate), _stall(stall), _floor(rate, start), _lastByte(start) {}

RequestPace::Verdict RequestPace::turn(uint64_t moved, uint64_t seen, bool waiting,
                                       Clock::time_point now) {
  if (seen > _seen) {
    _seen = seen;
    _lastByte = now;
  }
  if (_stall.count() > 0 && now - _lastByte >= _stall) return Verdict::stalled;
  if (waiting) {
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
  return "Operation too slow. Less than 1 bytes/sec transferred the last " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_stall).count()) +
         " seconds";
}

}  // namespace obs
