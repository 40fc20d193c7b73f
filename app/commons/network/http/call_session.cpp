#include "commons/network/http/call_session.h"

#include "commons/network/http/session_token.h"

namespace {

// How many times an answer has ended the session; used on the GUI thread only, as the client.
std::uint64_t endedByAnswers = 0;

}  // namespace

CallSession CallSession::now() { return CallSession(session_token::current(), endedByAnswers); }

bool CallSession::ended() const {
  return held() && (_generation != endedByAnswers || session_token::current() != _token);
}

void CallSession::endCurrent() { ++endedByAnswers; }

bool isCallOfEndedSession(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const CallOfEndedSession&) {
    return true;
  } catch (...) {
    return false;
  }
}
