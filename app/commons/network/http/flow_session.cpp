/*
 * Tells whether a flow has outlived its session, covering also a start without a token.
 */
#include "commons/network/http/flow_session.h"

#include "commons/network/http/session_token.h"

FlowSession FlowSession::now() { return FlowSession(CallSession::now()); }

bool FlowSession::ended() const {
  if (_session.held()) return _session.ended();
  // CallSession::ended() is always false without a token, so a token's appearance decides here.
  return !session_token::current().isEmpty();
}

void FlowSession::check() const {
  if (ended()) throw CallOfEndedSession{};
}
